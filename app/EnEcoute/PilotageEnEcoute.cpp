/*
 * Turns the control permission into its stored text and back, through one table read in both
 * directions, and plugs the pair into the JSON library. Reading is strict: an unknown text is
 * refused with a message that quotes it.
 */
#include "app/EnEcoute/PilotageEnEcoute.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <string>

namespace Auralin {

namespace {
// Indexed by the enum's numeric value, so the order must follow the declaration: `aDemander` is 1
// and gives "a-demander". A new case needs its text at the same rank.
constexpr std::array<std::string_view, 4> valeursPilotage{"autorise", "a-demander", "refuse", "impossible"};
}

std::string_view valeurBrute(PilotageEnEcoute pilotage) noexcept {
    return valeursPilotage[static_cast<std::size_t>(pilotage)];
}

std::optional<PilotageEnEcoute> pilotageDepuisValeurBrute(std::string_view texte) noexcept {
    return AuralinAirPlay::casNomme<PilotageEnEcoute>(valeursPilotage, texte);
}

} // namespace Auralin

using Auralin::PilotageEnEcoute;

void nlohmann::adl_serializer<PilotageEnEcoute>::to_json(nlohmann::json& json, PilotageEnEcoute pilotage) {
    json = Auralin::valeurBrute(pilotage);
}

PilotageEnEcoute nlohmann::adl_serializer<PilotageEnEcoute>::from_json(const nlohmann::json& json) {
    const auto texte = AuralinAirPlay::CodageJson::texte(json);
    if (auto pilotage = Auralin::pilotageDepuisValeurBrute(texte)) return *pilotage;
    AuralinAirPlay::CodageJson::refuse("Cannot initialize PilotageEnEcoute from invalid String value " + texte);
}
