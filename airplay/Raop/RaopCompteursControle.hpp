#pragma once
// The counters of a session's control socket.

namespace AuralinAirPlay {

struct RaopCompteursControle {
    // Retransmission requests received, packets sent again, requested packets no longer kept.
    int demandes = 0;
    int paquetsRenvoyes = 0;
    int paquetsAbsents = 0;
    // Datagrams that were no retransmission request.
    int inconnus = 0;
};

} // namespace AuralinAirPlay
