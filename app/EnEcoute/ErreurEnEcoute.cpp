/*
 * Gives an error its two texts: a stable key looked up by case, and a French sentence built around
 * the player's name.
 */
#include "app/EnEcoute/ErreurEnEcoute.hpp"

#include <array>

namespace Auralin {

namespace {
// Indexed by the numeric value of `cas_`, so the order here must be that of `Cas`, and a new case
// needs its key at the same rank.
constexpr std::array<std::string_view, 7> cles{"app-fermee",   "autorisation-refusee", "autorisation-a-demander",
                                               "pilotage-impossible", "delai-depasse", "apple-event",
                                               "rien-ne-joue"};
}

std::string_view ErreurEnEcoute::cle() const noexcept { return cles[static_cast<std::size_t>(cas_)]; }

std::string ErreurEnEcoute::description() const {
    // Left empty when the error holds no app, which the closing sentence does not need.
    const std::string nom(app_ ? nomDansPhrases(*app_) : std::string_view());
    switch (cas_) {
    case Cas::appFermee:
        return nom + " n'est pas ouverte.";
    case Cas::autorisationRefusee:
        return "Le pilotage de " + nom + " est refusé par les règles d'accès du bus de session (D-Bus).";
    case Cas::autorisationADemander:
        return "Le système n'a pas encore demandé l'autorisation de piloter " + nom + ".";
    case Cas::pilotageImpossible:
        return nom + " ne se pilote pas depuis une autre app.";
    case Cas::delaiDepasse:
        return nom + " ne répond pas.";
    case Cas::appleEvent:
        return nom + " a refusé la commande (code " + std::to_string(code_) + ").";
    // Leaves the switch for the final return, which also gives a result for a value outside the
    // listed cases.
    case Cas::rienNeJoue:
        break;
    }
    return "Rien ne joue.";
}

} // namespace Auralin
