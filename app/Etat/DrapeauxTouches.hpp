#pragma once
// What the listener's thread and the main executor share: word-sized atomics only, so that a decision on a
// key never waits for the main executor.

#include "fondation/HorlogeContinue.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Auralin {

struct DrapeauxTouches {
    // How old the main executor's last heartbeat may be for the keys to be taken.
    static constexpr Duree ageMaxBattement = std::chrono::seconds(1);

    // The application takes the keys now; written by the main executor.
    std::atomic<bool> retient{false};
    // The main executor's last heartbeat, as nanoseconds of the continuous clock.
    std::atomic<std::int64_t> battement{0};
    // The keys whose press was taken and whose release has not come yet (bits of `bitTouche`). Changed only
    // by fetch-and-clear and fetch-or, so that the release of a taken press is taken too, and the release of
    // a press let through is let through, whatever `retient` did between the two.
    std::atomic<std::uint64_t> appuisRetenus{0};

    void bat(Instant instant) noexcept {
        battement.store(instant.time_since_epoch().count(), std::memory_order_relaxed);
    }

    // The heartbeat is fresh when `maintenant` is not past it, or past it by at most one second.
    bool battementFrais(Instant maintenant) const noexcept {
        const auto ecart = maintenant.time_since_epoch().count() - battement.load(std::memory_order_relaxed);
        return ecart <= ageMaxBattement.count();
    }
};

} // namespace Auralin
