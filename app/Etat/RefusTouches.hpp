#pragma once
// Why a key source cannot give the volume keys, or gave them up.

#include <string>

namespace Auralin {

struct RefusTouches {
    enum class Cause {
        // No X11 display can be reached (a Wayland session without X11, or no graphical session at all).
        sessionSansX11,
        // Another program (most often the desktop itself) holds the volume keys.
        touchesTenues,
        // The connection to the display was lost while listening.
        connexionPerdue,
    };

    Cause cause = Cause::sessionSansX11;
    // What the source knows more, for the log (the display's name, the key held).
    std::string detail;

    friend bool operator==(const RefusTouches&, const RefusTouches&) = default;
};

} // namespace Auralin
