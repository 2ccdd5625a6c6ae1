#pragma once
// When a session sends its "progress" SET_PARAMETER, and with which bounds.

#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AuralinAirPlay {

enum class RaopProgression : std::uint8_t {
    // Before RECORD, start = now = end (an endless stream), with the Session header.
    flux,
    // The same right after RECORD.
    fluxApres,
    // Before RECORD, the end being the start plus the announced length; no Session header.
    duree,
    aucune,
};

inline constexpr std::array<RaopProgression, 4> toutesLesProgressions{
    RaopProgression::flux, RaopProgression::fluxApres, RaopProgression::duree, RaopProgression::aucune};
inline constexpr std::array<std::string_view, 4> nomsDesProgressions{"flux", "flux-apres", "duree", "aucune"};

constexpr std::string_view valeurBrute(RaopProgression progression) noexcept {
    return nomsDesProgressions[static_cast<std::size_t>(progression)];
}
// Exact, case-sensitive.
inline std::optional<RaopProgression> progressionDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaopProgression>(nomsDesProgressions, texte);
}
constexpr bool apresRecord(RaopProgression progression) noexcept {
    return progression == RaopProgression::fluxApres;
}
// Every raw value for a message: "flux, flux-apres, duree ou aucune".
std::string valeursDesProgressions();

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopProgression> {
    std::size_t operator()(AuralinAirPlay::RaopProgression p) const noexcept { return static_cast<std::size_t>(p); }
};
