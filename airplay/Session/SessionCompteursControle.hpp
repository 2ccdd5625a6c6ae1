#pragma once
// The counters of an AirPlay 2 session's control-port reader.

#include <cstdint>

namespace AuralinAirPlay {

struct SessionCompteursControle {
    // Resend requests received and answered.
    std::int64_t demandes = 0;
    std::int64_t paquetsRenvoyes = 0;
    // Requested packets the retransmission store no longer held.
    std::int64_t paquetsAbsents = 0;
    // Datagrams that were no resend request.
    std::int64_t inconnus = 0;
};

} // namespace AuralinAirPlay
