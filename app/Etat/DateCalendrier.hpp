#pragma once
// A calendar instant as the settings store it: seconds since 2001-01-01 00:00:00 UTC, with a fraction. Only
// the settings read the real-time clock (when a speaker was last seen); every wait is on HorlogeContinue.

#include <chrono>

namespace Auralin {

using DateCalendrier = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

// The real-time clock now.
DateCalendrier maintenantCalendrier() noexcept;

// The stored form and back.
double secondesDepuisReference(DateCalendrier date) noexcept;
DateCalendrier dateDepuisReference(double secondes) noexcept;

} // namespace Auralin
