/*
 * Holds the panel's flags and opens other programs for it: music apps and the desktop's sound
 * settings. Each flag goes through one helper that signals real changes only. Launches go through
 * a replaceable function whose result decides whether the panel closes.
 */
#include "app/Panneau/ModelePanneau.hpp"

#include "app/EnEcoute/LocalisationApps.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace Auralin {

namespace {

// True means that gio was started; the process is detached, so whether the app then opens isn't
// known here.
bool lanceParGio(const std::filesystem::path& entree) {
    return QProcess::startDetached(QStringLiteral("gio"),
                                   {QStringLiteral("launch"), QString::fromStdString(entree.string())});
}

// The field is written before the signal is emitted, so a slot reading the model sees the new
// value.
template <typename Signal> void change(ModelePanneau& modele, bool& champ, bool valeur, Signal signal) {
    if (champ == valeur) return;
    champ = valeur;
    (modele.*signal)();
}

} // namespace

ModelePanneau::ModelePanneau(QObject* parent) : ModelePanneau(lanceParGio, TableIdentites::standard(), parent) {}

ModelePanneau::ModelePanneau(Lanceur lanceur, TableIdentites table, QObject* parent)
    : QObject(parent), lanceur_(std::move(lanceur)), table_(std::move(table)) {}

void ModelePanneau::regleMenuOuvert(bool ouvert) {
    change(*this, menuOuvert_, ouvert, &ModelePanneau::menuOuvertChange);
}

void ModelePanneau::regleStatistiquesMontrees(bool montrees) {
    change(*this, statistiquesMontrees_, montrees, &ModelePanneau::statistiquesMontreesChange);
}

void ModelePanneau::regleMiseAJourEnAttente(bool enAttente) {
    change(*this, miseAJourEnAttente_, enAttente, &ModelePanneau::miseAJourEnAttenteChange);
}

void ModelePanneau::ouvre(AppSuivie app) {
    const auto entree = emplacement(appEnEcoute(app), table_);
    // The panel stays open when the app isn't found or the launch fails.
    if (!entree || !lanceur_(*entree)) return;
    fermePanneau();
}

void ModelePanneau::ouvreReglagesSon() {
    // The sound servers' own mixers first, then the desktops' sound panels.
    for (const char* id : {"org.pulseaudio.pavucontrol.desktop", "pavucontrol.desktop", "pavucontrol-qt.desktop",
                           "gnome-sound-panel.desktop", "kcm_pulseaudio.desktop"}) {
        const QString entree = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QLatin1String(id));
        if (entree.isEmpty()) continue;
        // The first mixer installed is the only one tried: if its launch fails, the panel stays
        // open and the later ones are left alone.
        if (lanceur_(entree.toStdString())) fermePanneau();
        return;
    }
}

// Uses the same lookup as ouvre, so an app reported as installed is one that ouvre can locate.
bool ModelePanneau::installee(AppSuivie app) const {
    return emplacement(appEnEcoute(app), table_).has_value();
}

void ModelePanneau::ouvreApp(const QString& valeurBrute) {
    // A text that names no followed app is ignored.
    if (const auto app = appSuivieDepuisValeurBrute(valeurBrute.toStdString())) ouvre(*app);
}

} // namespace Auralin
