/*
 * Turns one set of readings into the flat list of rows that the options menu shows. Nothing here
 * is followed live: a call builds the whole list anew, in display order, from its argument and the
 * text tables, so a change of state appears only after another call. The local helpers fill in the
 * fields that rarely vary, and notes and the update dot are set on a row before it is moved into
 * the list.
 */
#include "app/Panneau/ElementsMenu.hpp"

#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesSources.hpp"
#include "app/Panneau/LigneOuverture.hpp"

namespace Auralin {

namespace {

// The braces fill the fields in the order ElementMenu declares them, so reordering those fields
// means changing the initialisers in this file too.
ElementMenu ligne(std::string titre, bool cochee, std::string repere) {
    return {ElementMenu::Genre::ligne, std::move(titre), cochee, std::nullopt, false, std::move(repere)};
}

ElementMenu separateur() {
    return {ElementMenu::Genre::separateur, {}, false, std::nullopt, false, {}};
}

} // namespace

std::vector<ElementMenu> elementsMenu(const LecturesMenu& lectures) {
    std::vector<ElementMenu> elements;
    elements.push_back({ElementMenu::Genre::titre, Texte::t("Source"), false, std::nullopt, false, {}});
    elements.push_back(
        ligne(Texte::t("Automatic"), lectures.modeSource.estAutomatique(), "panneau.menu.source.automatique"));
    // The tick needs the mode to be forced to exactly this app. The identifier ends with the app's
    // raw value rather than its displayed name, so it does not depend on the interface language.
    for (AppSuivie app : toutesLesApps)
        elements.push_back(ligne(Texte::nom(app),
                                 lectures.modeSource == ModeSource::forcee(SourceCapture::app(app)),
                                 "panneau.menu.source." + std::string(valeurBrute(app))));
    elements.push_back(separateur());

    const LigneOuverture ouverture = LigneOuverture::de(lectures.ouverture, lectures.preferenceOuverture);
    ElementMenu connexion = ligne(Texte::t("Open at login"), ouverture.cochee, "panneau.menu.ouvrirAuDemarrage");
    connexion.note = ouverture.note;
    elements.push_back(std::move(connexion));
    elements.push_back(ligne(Texte::t("Resume last rooms"), lectures.reprise, "panneau.menu.reprendre"));
    ElementMenu touches =
        ligne(Texte::t("Volume keys control speakers"), lectures.touches, "panneau.menu.touchesVolume");
    // The tick keeps showing the stored wish when there is a problem: a wish of true with a
    // problem gives a ticked row with the problem's text under it.
    if (lectures.problemeTouches) touches.note = Texte::t(phrase(*lectures.problemeTouches));
    elements.push_back(std::move(touches));
    elements.push_back(ligne(Texte::t("Statistics"), lectures.statistiques, "panneau.menu.statistiques"));
    elements.push_back(separateur());

    ElementMenu misesAJour = ligne(Texte::t("Check for updates…"), false, "panneau.menu.misesAJour");
    misesAJour.pastille = lectures.miseAJour;
    elements.push_back(std::move(misesAJour));
    elements.push_back(ligne(Texte::t("Acknowledgements"), false, "panneau.menu.mentions"));
    elements.push_back(ligne(Texte::t("Quit"), false, "panneau.menu.quitter"));
    return elements;
}

} // namespace Auralin
