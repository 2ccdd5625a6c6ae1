#pragma once
// One look, every second, at whether the keys can be listened to at all (on Linux: whether an X11 display
// can be reached). The same loop serves two waits: while the user waits for the keys to become available
// after asking for them, and, while a listener runs, for the display to go away.

#include <string>

namespace Auralin {

struct IssueVerification {
    enum class Action {
        aucune,
        // The wait is over: available now. Mark it so, end the loop, turn the option on, start the listener,
        // and log `ligne` if it started.
        active,
        // Gone while listening: stop the listener, turn the option off, mark it unavailable, log `ligne`.
        detruit,
        // No listener and nothing awaited: end the loop.
        arreteVerification,
    };

    Action action = Action::aucune;
    // Whether the loop goes on.
    bool continuer = false;
    std::string ligne;

    friend bool operator==(const IssueVerification&, const IssueVerification&) = default;
};

// `enAttente`: the user asked for the keys while they were unavailable; `ecouteExiste`: a listener runs;
// `disponible`: what the system says now.
IssueVerification verifieAccessibilite(bool arretCommence, bool enAttente, bool ecouteExiste,
                                       bool disponible);

} // namespace Auralin
