#pragma once
// One received datagram: its bytes exactly as received (possibly none), its sender, and the instant on the
// continuous clock at which it was taken from the socket.

#include "airplay/Transport/AdresseUDP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "fondation/HorlogeContinue.hpp"

namespace AuralinAirPlay {

struct DatagrammeUDP {
    Octets donnee;
    AdresseUDP expediteur;
    Auralin::Instant recuA;
};

} // namespace AuralinAirPlay
