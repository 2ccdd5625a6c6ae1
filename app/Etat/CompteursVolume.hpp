#pragma once
// How often one room's volume was wished, sent and kept for its next switch-on, since launch.

#include <cstdint>

namespace Auralin {

struct CompteursVolume {
    std::int64_t demandes = 0;
    std::int64_t envois = 0;
    // Values kept for the next switch-on rather than sent to a room that was off.
    std::int64_t retenus = 0;

    friend bool operator==(const CompteursVolume&, const CompteursVolume&) = default;
};

} // namespace Auralin
