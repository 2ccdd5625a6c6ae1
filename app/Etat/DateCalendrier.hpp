#pragma once
// A calendar instant as the settings store it: seconds since 2001-01-01 00:00:00 UTC, with a fraction. Kept
// in that very form, so that a date read from the file is written back to the same number. Only the settings
// read the real-time clock (when a speaker was last seen); every wait is on HorlogeContinue.

#include <chrono>
#include <compare>

namespace Auralin {

struct DateCalendrier {
    double secondesDepuisReference = 0;

    // The real-time clock now.
    static DateCalendrier maintenant() noexcept;

    friend auto operator<=>(const DateCalendrier&, const DateCalendrier&) = default;
    friend std::chrono::duration<double> operator-(DateCalendrier a, DateCalendrier b) noexcept {
        return std::chrono::duration<double>(a.secondesDepuisReference - b.secondesDepuisReference);
    }
};

} // namespace Auralin
