/*
 * Turns one room's plain values into the texts, colours and level that a QML tile binds to, and
 * pointer movements into requests about the room. regle and regleSombre store an input, then
 * recalcule derives the look and the colours from it and emits change, the notify signal the
 * properties share. Presses go through suivi_, which decides between a level and a tap. bascule,
 * ajuste and demandeAction only emit signals: the room's data here stay as they are until the
 * holder of the state calls regle again.
 */
#include "app/Panneau/ModeleTuile.hpp"

#include "app/Panneau/ActionsTuile.hpp"
#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/TexteAffiche.hpp"

namespace Auralin {

ModeleTuile::ModeleTuile(TextesTuile textes, QObject* parent) : QObject(parent), textes_(std::move(textes)) {
    recalcule();
}

void ModeleTuile::regle(DonneesTuile donnees) {
    donnees_ = std::move(donnees);
    recalcule();
}

void ModeleTuile::regleSombre(bool sombre) {
    if (sombre == sombre_)
        return;
    sombre_ = sombre;
    recalcule();
}

void ModeleTuile::recalcule() {
    allure_ = AllureTuile::de({donnees_.etat, donnees_.vue, donnees_.aReprendre, !donnees_.volumeRefuse.isEmpty(),
                               !donnees_.explication.isEmpty(), donnees_.action, donnees_.montreStatistiques});
    couleurs_ = CouleursTuile::de(sombre_);
    Q_EMIT change();
}

QString ModeleTuile::nom() const {
    return donnees_.nom.isEmpty() ? textes_.pieceSansNom : texteAffiche(donnees_.nom);
}

QString ModeleTuile::icone() const {
    // The qualified name reaches the free function, which the member nom would otherwise hide. The
    // size goes along below because a string_view need not end in a null character.
    const std::string_view nomDessin = Auralin::nom(donnees_.genre);
    return QString::fromUtf8(nomDessin.data(), qsizetype(nomDessin.size()));
}

QString ModeleTuile::suite() const {
    switch (allure_.suite) {
    case AllureTuile::Suite::rien:
        return {};
    case AllureTuile::Suite::avertissement:
        return QStringLiteral("warn");
    case AllureTuile::Suite::barres:
        return QStringLiteral("bars");
    // These three share one answer and texteSuite tells them apart, so a new case shown as text
    // needs a line in both switches.
    case AllureTuile::Suite::attenteMusique:
    case AllureTuile::Suite::horsReseau:
    case AllureTuile::Suite::connexion:
        return QStringLiteral("texte");
    }
    return {};
}

QString ModeleTuile::texteSuite() const {
    switch (allure_.suite) {
    case AllureTuile::Suite::attenteMusique:
        return textes_.attenteMusique;
    case AllureTuile::Suite::horsReseau:
        return textes_.horsReseau;
    case AllureTuile::Suite::connexion:
        return textes_.connexion;
    default:
        return {};
    }
}

QString ModeleTuile::aideSuite() const {
    return donnees_.etat == EtatTuile::allumee ? donnees_.volumeRefuse : QString();
}

qreal ModeleTuile::niveau() const {
    // -1 stands for no fill; 0 could not, since it is a real level.
    return niveauAffiche(donnees_.etat, suivi_.geste().volume, donnees_.volume).value_or(-1);
}

QColor ModeleTuile::couleurFond() const {
    return Mesures::qcolor(allure_.active ? couleurs_.fondActif : couleurs_.fond);
}
QColor ModeleTuile::couleurBord() const { return Mesures::qcolor(couleurs_.bord); }
QColor ModeleTuile::couleurRemplissage() const { return Mesures::qcolor(couleurs_.remplissage); }
QColor ModeleTuile::couleurIcone() const { return Mesures::qcolor(couleurs_.icone); }
QColor ModeleTuile::couleurNom() const { return Mesures::qcolor(couleurs_.nom); }
QColor ModeleTuile::couleurSurRemplissage() const { return Mesures::qcolor(couleurs_.encreSurRemplissage); }
QColor ModeleTuile::couleurTexteEtat() const { return Mesures::qcolor(couleurs_.texteEtat); }
QColor ModeleTuile::couleurExplication() const { return Mesures::qcolor(couleurs_.explication); }

void ModeleTuile::appuiBouge(qreal dx, qreal dy) {
    // A copy taken before the tracker moves on, so that change is emitted only when the gesture's
    // level differs: from none to 0.4 it is, for a movement that leaves 0.4 in place it is not.
    const auto volumeAvant = suivi_.geste().volume;
    const std::optional<double> niveau = suivi_.change(dx, dy, donnees_.etat, donnees_.volume);
    if (niveau)
        Q_EMIT regleVolume(*niveau);
    if (suivi_.geste().volume != volumeAvant)
        Q_EMIT change();
}

void ModeleTuile::appuiFini() {
    // Asked before fin ends the press: a tile that was drawing the gesture's level has to read
    // niveau again afterwards.
    const bool avaitVolume = suivi_.geste().volume.has_value();
    if (suivi_.fin())
        bascule();
    if (avaitVolume)
        Q_EMIT change();
}

void ModeleTuile::appuiAnnule() {
    const bool avaitVolume = suivi_.geste().volume.has_value();
    suivi_.annule();
    if (avaitVolume)
        Q_EMIT change();
}

void ModeleTuile::bascule() {
    switch (basculeDe(donnees_.etat)) {
    case Bascule::rien:
        break;
    case Bascule::allume:
        Q_EMIT allume();
        break;
    case Bascule::eteins:
        Q_EMIT eteins();
        break;
    }
}

void ModeleTuile::ajuste(int sens) {
    // A step such as 0 or 2 is dropped, as is any step while the look says the level cannot be
    // set.
    if (allure_.reglable && (sens == 1 || sens == -1))
        Q_EMIT regleVolume(niveauAjuste(donnees_.volume, sens));
}

void ModeleTuile::demandeAction() {
    if (donnees_.action)
        Q_EMIT ouvreAction();
}

} // namespace Auralin
