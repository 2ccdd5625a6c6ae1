#pragma once
// The kind of a room as the application shows it. Raw values are the case names; a retained room stores it.

#include "airplay/Contrat/GenreEnceinte.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

enum class GenrePiece : std::uint8_t { homePod, paire, appleTV, autre };

std::string_view valeurBrute(GenrePiece genre) noexcept;
// Exact, case-sensitive: "Paire" is no kind.
std::optional<GenrePiece> genrePieceDepuisValeurBrute(std::string_view texte) noexcept;

// A device of the maker whose own app manages access to it (HomePod, stereo pair, Apple TV).
bool estApple(GenrePiece genre) noexcept;

// The kind of a seen speaker, case for case.
GenrePiece genrePiece(AuralinAirPlay::GenreEnceinte genre) noexcept;

} // namespace Auralin
