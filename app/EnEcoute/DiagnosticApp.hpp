#pragma once
// One player as the tracker sees it, for a diagnostic.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/PilotageEnEcoute.hpp"

#include <string>

namespace Auralin {

struct DiagnosticApp {
    AppEnEcoute app;
    bool ouverte = false;
    // The effective playback: "joue", "pause" or "aucune".
    std::string lecture;
    // What the player itself said: "joue", "pause", "arretee", or "inconnue" before it said anything.
    std::string lectureSignalee;
    bool sortDuSon = false;
    PilotageEnEcoute pilotage;

    friend bool operator==(const DiagnosticApp&, const DiagnosticApp&) = default;
};

} // namespace Auralin
