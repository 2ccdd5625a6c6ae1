#pragma once
// The one clock of every instant, duration and deadline: CLOCK_BOOTTIME keeps counting while the machine
// sleeps, so a deadline armed before a suspend is still honoured after it.
//
// A test may switch the clock to virtual time (tests/commun/TempsVirtuel.hpp): `now()` then reads an instant
// that only the test moves, and every timer on the clock (`Minuterie`, so the sleeps and deadlines too)
// follows it. Outside tests the switch costs one relaxed load and a branch that is never taken.

#include <asio/basic_waitable_timer.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>

namespace Auralin {

// The state of virtual time, moved by the test's driver only.
struct EtatTempsVirtuel {
    std::atomic<bool> active{false};
    std::atomic<std::int64_t> instant{0};
    // The earliest expiry the reactor has seen since the driver last cleared it: a lower bound of the next
    // timer to fire (the current instant when one is due), or the largest value when none was seen.
    std::atomic<std::int64_t> prochaineEcheance{0};

    void noteEcheance(std::int64_t echeance) noexcept {
        std::int64_t vue = prochaineEcheance.load();
        while (echeance < vue && !prochaineEcheance.compare_exchange_weak(vue, echeance)) {
        }
    }
};

struct HorlogeContinue {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<HorlogeContinue>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        if (virtuel.active.load(std::memory_order_relaxed)) [[unlikely]]
            return time_point(duration(virtuel.instant.load()));
        timespec ts{};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }

    static inline constinit EtatTempsVirtuel virtuel{};
};

// How long Asio's reactor may block for a timer on the clock. In virtual time a future expiry is only noted for
// the driver, and the reactor blocks on sockets alone: the driver wakes it once the instant is reached.
struct AttenteContinue {
    static HorlogeContinue::duration to_wait_duration(const HorlogeContinue::duration& reste) noexcept {
        auto& virtuel = HorlogeContinue::virtuel;
        if (!virtuel.active.load(std::memory_order_relaxed)) [[likely]]
            return reste;
        const auto maintenant = virtuel.instant.load();
        if (reste <= HorlogeContinue::duration::zero()) {
            // A timer due now fires on its own; the driver's probe, at the start of time, is not reported.
            if (reste != HorlogeContinue::duration::min()) virtuel.noteEcheance(maintenant);
            return HorlogeContinue::duration::zero();
        }
        const auto loin = std::numeric_limits<HorlogeContinue::rep>::max() - maintenant;
        virtuel.noteEcheance(maintenant + std::min(reste.count(), loin));
        return HorlogeContinue::duration::max();
    }
};

using Instant = HorlogeContinue::time_point;
using Duree = HorlogeContinue::duration;
using Minuterie = asio::basic_waitable_timer<HorlogeContinue, AttenteContinue>;

} // namespace Auralin
