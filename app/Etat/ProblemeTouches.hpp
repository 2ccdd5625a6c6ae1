#pragma once
// Why the volume-key option turned itself off, shown under the option's line until it is turned on again.

#include "app/Etat/RefusTouches.hpp"

#include <string>

namespace Auralin {

enum class ProblemeTouches {
    // Another program holds the keys: the listener could not take them.
    ecouteRefusee,
    // The keys moved under the listener more than five times within ten seconds.
    desactiveeEnBoucle,
    // No X11 display in this session (Wayland without X11): there are no keys to listen to.
    sessionSansX11,
    // The display went away while listening.
    connexionPerdue,
};

// The sentence shown under the option's line, in the interface's language.
std::string phrase(ProblemeTouches probleme);

// The problem shown when a source refuses or gives up the keys.
ProblemeTouches problemeDuRefus(RefusTouches::Cause cause) noexcept;

} // namespace Auralin
