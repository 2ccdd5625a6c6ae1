/*
 * Converts a language to its code and back; the reverse search compares against the forward
 * function, so both directions share one table.
 */
#include "app/Etat/Langue.hpp"

namespace Auralin {

std::string_view valeurBrute(Langue langue) noexcept {
    return langue == Langue::francais ? "fr" : "en";
}

std::optional<Langue> langueDepuisValeurBrute(std::string_view texte) noexcept {
    for (const auto langue : toutesLesLangues)
        if (valeurBrute(langue) == texte) return langue;
    return std::nullopt;
}

} // namespace Auralin
