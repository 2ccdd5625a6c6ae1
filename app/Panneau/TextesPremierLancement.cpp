/*
 * Chooses the wording of the first-launch window, translated through t(), and the name the log
 * gives the same subject. A subject without a window yields nullopt, so callers must test the
 * result before using it.
 */
#include "app/Panneau/TextesPremierLancement.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesCapture.hpp"

namespace Auralin {

std::optional<TextesPremierLancement> textesPremierLancement(const SujetPremierLancement& sujet,
                                                             const std::vector<std::string>& airPlay1Seul) {
    switch (sujet.cas()) {
    case SujetPremierLancement::Cas::reseauLocal:
        // When there is advice about AirPlay 1 receivers, its finding and remedy replace the
        // phrase and the note, while the title and button stay those of the network subject.
        if (const auto conseil = Texte::airPlay1Seul(airPlay1Seul))
            return TextesPremierLancement{Texte::t("Find your speakers"), conseil->constat,
                                          Texte::t("Allow local network"), conseil->remede};
        return TextesPremierLancement{
            Texte::t("Find your speakers"), Texte::t("Auralin needs local network access to see your AirPlay speakers."),
            Texte::t("Allow local network"),
            Texte::t("In System Settings, turn on Auralin under Privacy & Security > Local Network.")};
    case SujetPremierLancement::Cas::accessibilite:
        return TextesPremierLancement{
            Texte::t("Your volume keys"), Texte::t("When music plays on your speakers, the volume keys control them."),
            Texte::t("Allow volume keys"),
            Texte::t("In System Settings, turn on Auralin under Privacy & Security > Accessibility. Auralin only uses "
                     "the volume keys.")};
    // The refusee flag makes no difference here: neither form of ecoute has a window.
    case SujetPremierLancement::Cas::ecoute: return std::nullopt;
    }
    return std::nullopt;
}

// Fixed French text that bypasses t(), so the wording is the same whatever the interface language;
// only ecoute looks at refusee().
std::string libelle(const SujetPremierLancement& sujet) {
    switch (sujet.cas()) {
    case SujetPremierLancement::Cas::ecoute:
        return sujet.refusee() ? "capture du son, refusée" : "capture du son, pas encore accordée";
    case SujetPremierLancement::Cas::reseauLocal: return "réseau local";
    case SujetPremierLancement::Cas::accessibilite: return "touches de volume, autorisation Accessibilité attendue";
    }
    return {};
}

} // namespace Auralin
