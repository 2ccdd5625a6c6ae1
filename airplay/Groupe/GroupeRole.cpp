/*
 * Converts a role to its French phrase and back through one table indexed by the enumerator's
 * value.
 */
#include "airplay/Groupe/GroupeRole.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>

namespace AuralinAirPlay {

namespace {
// Must follow the enumerators' order: chefDePaire is 1 and reads "chef de la paire".
constexpr std::array<std::string_view, 3> valeursBrutes{"enceinte seule", "chef de la paire", "membre de la paire"};
}

std::string_view valeurBrute(GroupeRole role) noexcept { return valeursBrutes[static_cast<std::size_t>(role)]; }

std::optional<GroupeRole> roleDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<GroupeRole>(valeursBrutes, texte);
}

} // namespace AuralinAirPlay
