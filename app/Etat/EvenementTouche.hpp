#pragma once
// One event of a volume key as a key source reports it, before the listener decides on it.

#include "app/Etat/ToucheVolume.hpp"

namespace Auralin {

struct EvenementTouche {
    enum class Sens { enfoncee, relachee };

    ToucheVolume touche = ToucheVolume::plus;
    Sens sens = Sens::enfoncee;
    // A press of a key already down: the keyboard repeats a held key.
    bool repetition = false;
    // Modifiers held with the key.
    bool maj = false;
    bool alt = false;
};

} // namespace Auralin
