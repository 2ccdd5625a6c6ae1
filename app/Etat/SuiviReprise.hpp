#pragma once
// The bookkeeping of one room waiting to be turned back on after launch.

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>

namespace Auralin {

struct SuiviReprise {
    // The last attempt found the speaker absent from the network: no attempt until it is seen again.
    bool attendReapparition = false;
    // Start of the latest attempt; none before the first.
    std::optional<Instant> dernierEssai;
    // Attempts started so far; never goes down.
    std::int64_t essais = 0;

    friend bool operator==(const SuiviReprise&, const SuiviReprise&) = default;
};

} // namespace Auralin
