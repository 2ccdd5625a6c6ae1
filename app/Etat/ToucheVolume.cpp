/*
 * Converts the volume keys to and from their log text.
 */
#include "app/Etat/ToucheVolume.hpp"

namespace Auralin {

std::string_view texte(ToucheVolume touche) noexcept {
    switch (touche) {
    case ToucheVolume::plus:
        return "plus";
    case ToucheVolume::moins:
        return "moins";
    case ToucheVolume::muet:
        return "muet";
    }
    return "";
}

std::optional<ToucheVolume> toucheVolumeDepuisTexte(std::string_view texte) noexcept {
    // Going through `texte` keeps both directions in agreement; the match is exact, so "Plus"
    // gives none.
    for (const auto touche : {ToucheVolume::plus, ToucheVolume::moins, ToucheVolume::muet})
        if (Auralin::texte(touche) == texte) return touche;
    return std::nullopt;
}

} // namespace Auralin
