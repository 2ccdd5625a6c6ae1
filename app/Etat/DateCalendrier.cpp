#include "app/Etat/DateCalendrier.hpp"

namespace Auralin {

namespace {
// 2001-01-01 00:00:00 UTC on the system clock, whose epoch is the Unix one.
constexpr DateCalendrier reference{std::chrono::sys_days(std::chrono::year(2001) / 1 / 1)};
} // namespace

DateCalendrier maintenantCalendrier() noexcept { return std::chrono::system_clock::now(); }

double secondesDepuisReference(DateCalendrier date) noexcept { return (date - reference).count(); }

DateCalendrier dateDepuisReference(double secondes) noexcept {
    return reference + std::chrono::duration<double>(secondes);
}

} // namespace Auralin
