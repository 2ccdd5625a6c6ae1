/*
 * Turns window cases into names and back through one table indexed by the case's value.
 */
#include "app/Panneau/FenetreRepere.hpp"

#include <array>

namespace Auralin {

namespace {

// Must keep the enum's order and length: `valeurBrute` indexes it unchecked, and
// `fenetreRepereDepuis` casts the index back to a case.
constexpr std::array<std::string_view, 6> noms{"panneau",  "menu",       "premierLancement",
                                               "mentions", "misesAJour", "indicateur"};

} // namespace

std::string_view valeurBrute(FenetreRepere fenetre) noexcept {
    return noms[static_cast<std::size_t>(fenetre)];
}

std::optional<FenetreRepere> fenetreRepereDepuis(std::string_view texte) noexcept {
    for (std::size_t i = 0; i < noms.size(); ++i)
        if (noms[i] == texte) return static_cast<FenetreRepere>(i);
    return std::nullopt;
}

std::string repere(FenetreRepere fenetre) {
    if (fenetre == FenetreRepere::panneau) return "panneau";
    // For example, `menu` gives "panneau.menu".
    return "panneau." + std::string(valeurBrute(fenetre));
}

} // namespace Auralin
