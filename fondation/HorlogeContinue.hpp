#pragma once
// The one clock of every instant, duration and deadline: CLOCK_BOOTTIME keeps counting while the machine
// sleeps, so a deadline armed before a suspend is still honoured after it.

#include <asio/basic_waitable_timer.hpp>

#include <chrono>
#include <ctime>

namespace Auralin {

struct HorlogeContinue {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<HorlogeContinue>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec ts{};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

using Instant = HorlogeContinue::time_point;
using Duree = HorlogeContinue::duration;
using Minuterie = asio::basic_waitable_timer<HorlogeContinue>;

} // namespace Auralin
