/*
 * Converts room kinds to and from their stored text, and speaker kinds into room kinds. One table
 * indexed by the enumerator's value serves both text directions, so its order must follow
 * GenrePiece.
 */
#include "app/Etat/GenrePiece.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"

#include <array>

namespace Auralin {

namespace {
constexpr std::array<std::string_view, 4> valeursBrutes{"homePod", "paire", "appleTV", "autre"};
// This checks the count, not the order: two swapped names would still compile and change what
// stored rooms mean.
static_assert(valeursBrutes.size() == AuralinAirPlay::nombreDeCas<GenrePiece::autre>);
} // namespace

std::string_view valeurBrute(GenrePiece genre) noexcept {
    return valeursBrutes[static_cast<std::size_t>(genre)];
}

std::optional<GenrePiece> genrePieceDepuisValeurBrute(std::string_view texte) noexcept {
    return AuralinAirPlay::casNomme<GenrePiece>(valeursBrutes, texte);
}

bool estApple(GenrePiece genre) noexcept {
    return genre != GenrePiece::autre;
}

GenrePiece genrePiece(AuralinAirPlay::GenreEnceinte genre) noexcept {
    using AuralinAirPlay::GenreEnceinte;
    switch (genre) {
    case GenreEnceinte::homePod: return GenrePiece::homePod;
    case GenreEnceinte::paireStereo: return GenrePiece::paire;
    case GenreEnceinte::appleTV: return GenrePiece::appleTV;
    case GenreEnceinte::autre: break;
    }
    return GenrePiece::autre;
}

} // namespace Auralin
