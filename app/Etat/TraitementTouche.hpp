#pragma once
// The decision on each event of a volume key, taken on the listener's thread from the shared atomics alone:
// the event is either taken by the application (and a press may be handed to the main executor) or left
// to the system.

#include "app/Etat/AppuiTouche.hpp"
#include "app/Etat/DrapeauxTouches.hpp"
#include "app/Etat/EvenementTouche.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <optional>

namespace Auralin {

struct VerdictTouche {
    // The application takes the event; otherwise it belongs to the system.
    bool pris = false;
    // The press to hand to the main executor, if any.
    std::optional<AppuiTouche> appui;

    friend bool operator==(const VerdictTouche&, const VerdictTouche&) = default;
};

// A release follows its press: taken when the press was taken. A repeat follows its first press, and is
// handed on only while the keys are taken and the heartbeat is fresh. A first press is taken when the keys
// are taken, the heartbeat is fresh and Alt is not held without Shift (Alt alone belongs to the system).
VerdictTouche traite(const EvenementTouche& evenement, DrapeauxTouches& drapeaux,
                     Instant maintenant) noexcept;

} // namespace Auralin
