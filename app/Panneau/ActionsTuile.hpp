#pragma once
// What a room tile does and shows besides its gesture: the toggle of a tap, the level its fill shows and the
// level steps offered to accessibility clients.

#include "app/Panneau/EtatTuile.hpp"

#include <optional>

namespace Auralin {

enum class Bascule { rien, allume, eteins };

// A tap turns a connecting or lit room off (cancelling a connection), a room that is off or in error on; a
// room that is not supported ignores it.
Bascule basculeDe(EtatTuile etat);

// The level the tile's fill shows: none unless the room is on; for a room that is on, the running drag's
// level, else the room's, else 0.
std::optional<double> niveauAffiche(EtatTuile etat, std::optional<double> volumeGeste,
                                    std::optional<double> volumePiece);

// One accessibility step (`sens` +1 or -1) of 0.05 from the room's level (0 when unknown; never the live
// drag value), within 0…1.
double niveauAjuste(std::optional<double> volumePiece, int sens);

} // namespace Auralin
