#pragma once
// Whether the volume keys are taken for the rooms, and when not, why: the decision the state re-runs
// whenever anything it reads changes.

#include "app/Etat/PieceTouches.hpp"

#include <string>
#include <vector>

namespace Auralin {

struct ContexteTouches {
    bool arretCommence = false;
    // A listener exists and runs.
    bool ecouteTouchesActive = false;
    // The option "Volume keys control speakers".
    bool touchesVolume = false;
    // The followed app is playing.
    bool lectureEnCours = false;
    std::vector<PieceTouches> pieces;
    RefusVolume refusVolumeRecents;
};

// The keys are taken while the application is not quitting, a listener runs, the option is on, the
// followed app plays and at least one room can be set.
bool touchesAPrendre(const ContexteTouches& contexte);

// Why the keys are left to the system, for the log: the first reason that applies.
std::string raisonTouchesAuMac(const ContexteTouches& contexte);

} // namespace Auralin
