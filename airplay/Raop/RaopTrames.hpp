#pragma once
// The form of the ALAC frames in a session's audio packets: the group's compressed frames as they come, or
// uncompressed frames that the session builds from PCM blocks.

#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class RaopTrames : std::uint8_t { compressees, brutes };

inline constexpr std::array<RaopTrames, 2> toutesLesTrames{RaopTrames::compressees, RaopTrames::brutes};
inline constexpr std::array<std::string_view, 2> nomsDesTrames{"compressees", "brutes"};

constexpr std::string_view valeurBrute(RaopTrames trames) noexcept {
    return nomsDesTrames[static_cast<std::size_t>(trames)];
}
// Exact, case-sensitive.
inline std::optional<RaopTrames> tramesDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaopTrames>(nomsDesTrames, texte);
}
// What the group must feed an output whose session sends these frames.
constexpr AudioEncodage encodageAttendu(RaopTrames trames) noexcept {
    return trames == RaopTrames::brutes ? AudioEncodage::pcm : AudioEncodage::alac;
}

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopTrames> {
    std::size_t operator()(AuralinAirPlay::RaopTrames t) const noexcept { return static_cast<std::size_t>(t); }
};
