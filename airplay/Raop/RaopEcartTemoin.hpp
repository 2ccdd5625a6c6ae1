#pragma once
// The fifteen points on which a session's default form differs from the reference sender's: the other
// AirPlay 1 sender whose exchange with the same speakers the settings can imitate point by point. Ordered as
// declared, so that a sorted set reads in this order.

#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace AuralinAirPlay {

enum class RaopEcartTemoin : std::uint8_t {
    authHttp,
    options,
    sdp,
    interleaved,
    volume,
    amorce,
    synchro,
    progress,
    dmap,
    feedback,
    record,
    flush,
    marqueur,
    trames,
    temps,
};

inline constexpr std::array<std::string_view, 15> nomsDesEcartsTemoin{
    "auth-http", "options", "sdp",      "interleaved", "volume", "amorce", "synchro", "progress",
    "dmap",      "feedback", "record",  "flush",       "marqueur", "trames", "temps"};

inline constexpr std::array<RaopEcartTemoin, 15> tousLesEcartsTemoin = [] {
    std::array<RaopEcartTemoin, 15> tous{};
    for (std::size_t i = 0; i < tous.size(); ++i) tous[i] = static_cast<RaopEcartTemoin>(i);
    return tous;
}();

constexpr std::string_view valeurBrute(RaopEcartTemoin ecart) noexcept {
    return nomsDesEcartsTemoin[static_cast<std::size_t>(ecart)];
}
// Exact, case-sensitive.
inline std::optional<RaopEcartTemoin> ecartTemoinDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<RaopEcartTemoin>(nomsDesEcartsTemoin, texte);
}

// Both forms of a point, in words.
struct FormesEcart {
    std::string_view temoin;
    std::string_view nous;
};
FormesEcart formes(RaopEcartTemoin ecart) noexcept;

struct ListeEcarts {
    std::set<RaopEcartTemoin> ecarts;
    // The pieces that name no point, trimmed and lower-cased, in order.
    std::vector<std::string> inconnus;
};
// Reads points from comma-separated text: empty pieces are dropped, each piece is trimmed of blanks and
// lower-cased before it is matched.
ListeEcarts listeEcartsTemoin(std::string_view texte);

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::RaopEcartTemoin> {
    std::size_t operator()(AuralinAirPlay::RaopEcartTemoin e) const noexcept { return static_cast<std::size_t>(e); }
};
