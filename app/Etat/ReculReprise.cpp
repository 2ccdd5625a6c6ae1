#include "app/Etat/ReculReprise.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin {

Duree reculReprise(std::int64_t essais) noexcept {
    using namespace std::chrono_literals;
    constexpr Duree premier = 15s;
    constexpr Duree plafond = 300s;
    Duree recul = premier;
    // Stops doubling at the cap, so that a very large count never overflows.
    for (std::int64_t n = 1; n < essais && recul < plafond; ++n)
        recul = std::min<Duree>(recul * 2, plafond);
    return recul;
}

} // namespace Auralin
