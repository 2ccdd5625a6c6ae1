#pragma once
// Texts about what is playing: the players, their errors, and the one-line summary of the fallback menu.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/EtatEnEcoute.hpp"

#include <optional>
#include <string>

namespace Auralin::Texte {

// A title or artist as the line shows it: unchanged, or, when `masque` is set, only its length as
// "‹12 car.›" (user-perceived characters), so that a screenshot or a shared screen keeps it private. An
// absent text stays absent.
std::optional<std::string> masque(const std::optional<std::string>& texte, bool masque);

std::string nom(AppEnEcoute app);
std::string erreur(const ErreurEnEcoute& erreur);
// "Music · playing · “Title” — Artist (artwork)": the player, its state (`ailleurs`: its sound goes to
// another device), then what survives the masking of the track; the album is never shown.
std::string enEcoute(const EtatEnEcoute& etat, bool ailleurs, bool masque);

} // namespace Auralin::Texte
