#pragma once
// A test's wait for a state that another process reaches in its own time.

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace AuralinTests {

// Polls `condition` every 10 ms for up to `delai` (a guard against hangs, not a measure). A look held longer
// than a second does not use up the guard beyond that second, up to a minute in all: a sound server that a
// flood keeps busy held pactl's connection for up to 25 s, and the process watched, waiting on the same
// server, went on only after it; a wait of 10 s then had its one look say no and left the process no time.
inline bool attendsQue(const std::function<bool()>& condition,
                       std::chrono::milliseconds delai = std::chrono::seconds(10)) {
    using Horloge = std::chrono::steady_clock;
    constexpr Horloge::duration regard = std::chrono::seconds(1);
    Horloge::duration rendu = std::chrono::minutes(1);
    auto fin = Horloge::now() + delai;
    while (true) {
        const auto debut = Horloge::now();
        if (condition()) return true;
        const auto maintenant = Horloge::now();
        if (maintenant - debut > regard) {
            const auto retenu = std::min(maintenant - debut - regard, rendu);
            fin += retenu;
            rendu -= retenu;
        }
        if (maintenant > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace AuralinTests
