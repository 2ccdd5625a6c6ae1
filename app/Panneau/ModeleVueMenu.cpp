/*
 * Builds the options menu's rows from the state's readings and the panel model's two flags, and
 * turns a clicked row's identifier into an action. regle, or a change of either flag, leads to
 * refais, which rebuilds the whole list and announces it with elementsChange. clique hands the
 * identifier to agis, which calls an entry of actions or the panel model, and then closes the
 * menu.
 */
#include "app/Panneau/ModeleVueMenu.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Panneau/LigneOuverture.hpp"
#include "app/Panneau/ModelePanneau.hpp"

#include <QVariantMap>

namespace Auralin {

namespace {

QString genre(ElementMenu::Genre genre) {
    switch (genre) {
    case ElementMenu::Genre::titre:
        return QStringLiteral("titre");
    case ElementMenu::Genre::separateur:
        return QStringLiteral("separateur");
    case ElementMenu::Genre::ligne:
        break;
    }
    return QStringLiteral("ligne");
}

const QString prefixeSource = QStringLiteral("panneau.menu.source.");

} // namespace

ModeleVueMenu::ModeleVueMenu(ModelePanneau& modele, QObject* parent) : QObject(parent), modele_(modele) {
    connect(&modele_, &ModelePanneau::statistiquesMontreesChange, this, &ModeleVueMenu::refais);
    connect(&modele_, &ModelePanneau::miseAJourEnAttenteChange, this, &ModeleVueMenu::refais);
    refais();
}

void ModeleVueMenu::regle(const LecturesMenu& lectures) {
    lectures_ = lectures;
    refais();
}

void ModeleVueMenu::refais() {
    // Both flags are taken from the panel model at each rebuild, so whatever a caller of regle put
    // in these two fields has no effect.
    lectures_.statistiques = modele_.statistiquesMontrees();
    lectures_.miseAJour = modele_.miseAJourEnAttente();
    QVariantList elements;
    for (const ElementMenu& element : elementsMenu(lectures_))
        elements << QVariantMap{
            {QStringLiteral("genre"), genre(element.genre)},
            {QStringLiteral("titre"), QString::fromStdString(element.titre)},
            {QStringLiteral("cochee"), element.cochee},
            {QStringLiteral("note"), element.note ? QString::fromStdString(*element.note) : QString()},
            {QStringLiteral("pastille"), element.pastille},
            {QStringLiteral("repere"), QString::fromStdString(element.repere)},
        };
    elements_ = std::move(elements);
    miseAJour_ = QString::fromStdString(Texte::t("Update available"));
    Q_EMIT elementsChange();
}

void ModeleVueMenu::clique(const QString& repere) {
    agis(repere);
    modele_.regleMenuOuvert(false);
}

void ModeleVueMenu::agis(const QString& repere) {
    // Tested before the prefix, which this identifier also begins with: in the other order
    // "automatique" would be looked up as an app's raw value.
    if (repere == QStringLiteral("panneau.menu.source.automatique")) {
        actions.forceSource(std::nullopt);
    } else if (repere.startsWith(prefixeSource)) {
        // What follows the prefix is the app's raw value; when it matches no followed app, the
        // source choice is left alone.
        if (const auto app = appSuivieDepuisValeurBrute(repere.mid(prefixeSource.size()).toStdString()))
            actions.forceSource(SourceCapture::app(*app));
    } else if (repere == QStringLiteral("panneau.menu.ouvrirAuDemarrage")) {
        // Inverts the tick LigneOuverture works out from both readings, not the stored preference
        // alone.
        actions.regleOuverture(!LigneOuverture::de(lectures_.ouverture, lectures_.preferenceOuverture).cochee);
    } else if (repere == QStringLiteral("panneau.menu.reprendre")) {
        actions.regleReprise(!lectures_.reprise);
    } else if (repere == QStringLiteral("panneau.menu.touchesVolume")) {
        actions.regleTouches(!lectures_.touches);
    } else if (repere == QStringLiteral("panneau.menu.statistiques")) {
        // The model's signal runs refais during this call, so the rows already carry the new value
        // when clique closes the menu.
        modele_.regleStatistiquesMontrees(!modele_.statistiquesMontrees());
    } else if (repere == QStringLiteral("panneau.menu.misesAJour")) {
        modele_.rechercheMisesAJour();
    } else if (repere == QStringLiteral("panneau.menu.mentions")) {
        modele_.montreMentions();
    } else if (repere == QStringLiteral("panneau.menu.quitter")) {
        modele_.quitte();
    }
}

} // namespace Auralin
