#pragma once
// The counters of a session's control socket.

#include <cstdint>

namespace AuralinAirPlay {

struct RaopCompteursControle {
    // Retransmission requests received, packets sent again, requested packets no longer kept.
    std::int64_t demandes = 0;
    std::int64_t paquetsRenvoyes = 0;
    std::int64_t paquetsAbsents = 0;
    // Datagrams that were no retransmission request.
    std::int64_t inconnus = 0;
};

} // namespace AuralinAirPlay
