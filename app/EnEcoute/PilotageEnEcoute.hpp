#pragma once
// Whether this application may send a player transport commands (pause, play, next).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

// `aDemander` and `refuse` stand for a consent that Linux does not have: they are never produced here, and
// are kept so that stored values and the state's rules stay whole.
enum class PilotageEnEcoute : std::uint8_t { autorise, aDemander, refuse, impossible };

// "autorise", "a-demander", "refuse", "impossible".
std::string_view valeurBrute(PilotageEnEcoute pilotage) noexcept;
std::optional<PilotageEnEcoute> pilotageDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace Auralin

template <> struct nlohmann::adl_serializer<Auralin::PilotageEnEcoute> {
    static void to_json(nlohmann::json& json, Auralin::PilotageEnEcoute pilotage);
    static Auralin::PilotageEnEcoute from_json(const nlohmann::json& json);
};
