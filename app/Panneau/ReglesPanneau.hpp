#pragma once
// The panel column's decisions: which sections show, how the room list is laid out, and what the footer says
// about where the sound plays.

#include "app/Etat/Piece.hpp"
#include "app/Panneau/EnTete.hpp"

#include <cstddef>
#include <vector>

namespace Auralin {

enum class ContenuPied { rienNeJoue, musiqueSurCeMac, surCeMac, autresSons };

// The footer: a track playing on another device says whether anything goes to the rooms; a track or a bare
// process playing here says the music stays here when no room is on or the capture failed; with nothing to
// send (nothing plays, or a forced app is silent) it says so.
ContenuPied contenuPied(const EnTete& enTete, bool surCeMac, bool captureEchouee);

// The label and the room list show while something is followed; with nothing playing, only while a room is on
// or connecting, so that an idle panel is the header and the footer alone.
bool piecesMontrees(const EnTete& enTete, const std::vector<Piece>& pieces);

enum class PresentationPieces { aucunePiece, liste, defilante };

// No room: the card that says why; up to 7 rooms: a plain list; more: the list scrolls inside a fixed height.
PresentationPieces presentationPieces(std::size_t nombre);
inline constexpr double hauteurListeDefilante = 420;

} // namespace Auralin
