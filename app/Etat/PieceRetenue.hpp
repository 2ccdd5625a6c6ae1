#pragma once
// A room the settings keep between runs: its last name, level and kind, whether it was on, when its speaker
// was last seen.

#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/GenrePiece.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace Auralin {

struct PieceRetenue {
    std::string nom;
    // 0…1; none when no level was ever retained.
    std::optional<double> volume = std::nullopt;
    // It was on when last recorded.
    bool allumee = false;
    std::optional<GenrePiece> genre = std::nullopt;
    // Refreshed at most once a day.
    std::optional<DateCalendrier> vueLe = std::nullopt;

    friend bool operator==(const PieceRetenue&, const PieceRetenue&) = default;
    std::size_t hache() const noexcept;
};

// {"nom": text, "volume": number, "allumee": boolean, "genre": "homePod"|"paire"|"appleTV"|"autre",
// "vueLe": seconds since 2001-01-01Z}, absent optionals omitted. Throws a nlohmann::json exception for a
// level or date that JSON cannot hold (NaN, infinity).
nlohmann::json versJson(const PieceRetenue& piece);

// Strict, as a file a person may have edited deserves: "nom" a string and "allumee" a boolean, both
// required; a level any number; the kind one of the four names exactly; null counts as absent; other
// members are ignored. Throws a nlohmann::json exception naming what is wrong.
PieceRetenue pieceRetenueDepuisJson(const nlohmann::json& json);

} // namespace Auralin

template <> struct std::hash<Auralin::PieceRetenue> {
    std::size_t operator()(const Auralin::PieceRetenue& piece) const noexcept { return piece.hache(); }
};
