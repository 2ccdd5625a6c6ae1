#pragma once
// The pacing of one room's levels towards its speaker. A drag sends many wishes a second; the speaker gets at
// most one level at a time, each send starting at least `intervalle` after the previous one began, and
// always the latest wish: wishes overtaken before their turn are never sent.
//
// At most one of `enCours` and `planifie` is set: a send is running, or a later one waits for its turn.
// Either will carry `voulu` as it is when it starts.

#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <chrono>
#include <optional>

namespace Auralin {

struct ReglageVolume {
    static constexpr Duree intervalle = std::chrono::milliseconds(150);

    // The latest wished level, 0 to 1: what the next send carries.
    double voulu = 0;
    bool enCours = false;
    // When the last send began; none before the first.
    std::optional<Instant> dernierEnvoi;
    // The delayed send waiting for its turn.
    std::optional<Tache<>> planifie;

    // A send runs or waits: a new wish only changes `voulu`.
    bool occupe() const noexcept { return enCours || planifie.has_value(); }

    // The earliest start of the next send: `intervalle` after the last one began, or `maintenant` for a room
    // never sent to.
    Instant prochainEnvoi(Instant maintenant) const noexcept {
        return dernierEnvoi ? *dernierEnvoi + intervalle : maintenant;
    }
};

} // namespace Auralin
