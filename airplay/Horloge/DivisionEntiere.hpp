#pragma once
// Integer division rounded toward minus infinity. C++ truncates toward zero, which would round negative
// durations and frame positions the wrong way and break the exact round trip between the two.

#include <cstdint>

namespace AuralinAirPlay {

// The quotient q and the remainder r of a ÷ b (b > 0) with a = q × b + r and 0 ≤ r < b.
struct DivisionPlancher {
    std::int64_t quotient;
    std::int64_t reste;
};

constexpr DivisionPlancher divisePlancher(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    if (r < 0) {
        q -= 1;
        r += b;
    }
    return {q, r};
}

// The divisor of every conversion from nanoseconds to the clocks' units.
inline constexpr std::int64_t nanosParSeconde = 1'000'000'000;

} // namespace AuralinAirPlay
