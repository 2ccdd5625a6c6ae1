#pragma once
// Where a session took the speaker's volume from before the session changed it.

#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class RaopSourceVolume : std::uint8_t {
    // Read from the speaker by GET_PARAMETER.
    parametre,
    // The "initialVolume" of its "GET /info" answer.
    info,
    // The volume discovery announced.
    decouverte,
};

inline constexpr std::array<std::string_view, 3> nomsDesSourcesVolume{"GET_PARAMETER en lecture", "GET /info",
                                                                     "découverte"};

constexpr std::string_view valeurBrute(RaopSourceVolume source) noexcept {
    return nomsDesSourcesVolume[static_cast<std::size_t>(source)];
}
// Exact, case-sensitive.
inline std::optional<RaopSourceVolume> sourceVolumeDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaopSourceVolume>(nomsDesSourcesVolume, texte);
}

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopSourceVolume> {
    std::size_t operator()(AuralinAirPlay::RaopSourceVolume s) const noexcept { return static_cast<std::size_t>(s); }
};
