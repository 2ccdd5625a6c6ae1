#pragma once
// What the volume indicator draws for a level: a speaker with as many waves as the level is high, crossed out
// when the rooms are muted; and how wide the level bar's fill is.

#include <string_view>

namespace Auralin {

enum class SymboleHautParleur { muet, sansOnde, uneOnde, deuxOndes, troisOndes };

// Muted first, whatever the level; then a level of 0 or less has no wave, below 1/3 one, below 2/3 two, and
// three from there on (a level above 1 included).
SymboleHautParleur symboleHautParleur(double niveau, bool muet) noexcept;

// The number of waves the view draws (none when muted: the speaker is crossed out).
int ondes(SymboleHautParleur symbole) noexcept;

// The fill of a bar `largeur` wide: the level clamped to 0…1 of it, on the device's pixel grid when the
// scale is known (greater than 0), halves away from zero.
double largeurRemplie(double niveau, double largeur, double echelle) noexcept;

} // namespace Auralin
