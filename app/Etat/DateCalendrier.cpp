#include "app/Etat/DateCalendrier.hpp"

namespace Auralin {

DateCalendrier DateCalendrier::maintenant() noexcept {
    // The system clock counts from the Unix epoch.
    constexpr std::chrono::sys_days reference = std::chrono::year(2001) / 1 / 1;
    return {std::chrono::duration<double>(std::chrono::system_clock::now() - reference).count()};
}

} // namespace Auralin
