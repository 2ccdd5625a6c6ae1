#pragma once
// The decisions of one press on a room tile: a press released before it moved 4 points toggles the room; a
// mostly horizontal drag on a room that is on sets its level live, 316 points covering the whole range, from
// the level the room had at the press; any other movement makes the rest of the press do nothing. A room
// that is not supported ignores every press.

#include "app/Panneau/EtatTuile.hpp"
#include "app/Panneau/GesteTuile.hpp"

#include <optional>

namespace Auralin {

class SuiviGesteTuile {
public:
    // Below this distance from the press, the press is still a tap.
    static constexpr double seuilTape = 4.0;
    // The horizontal travel that covers the whole volume range.
    static constexpr double courseVolume = 316.0;

    // One movement of the press, `dx` and `dy` being the whole translation since the press (not the last
    // step). Returns the level to send at once when this movement sets one (unrounded, within 0…1).
    std::optional<double> change(double dx, double dy, EtatTuile etat, std::optional<double> volumePiece);

    // The finger lifts: true when the press was a tap, and the room is to be toggled. The press is over.
    bool fin();

    // The press was taken away (the window lost the pointer): the press is over without toggling anything.
    void annule();

    const GesteTuile& geste() const { return geste_; }
    bool clicEnCours() const { return clicEnCours_; }

private:
    double volumeDepuis(double depart, double dx);

    GesteTuile geste_;
    bool clicEnCours_ = false;
};

} // namespace Auralin
