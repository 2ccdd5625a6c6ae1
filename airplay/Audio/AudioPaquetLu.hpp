#pragma once
// One opened AirPlay 2 audio packet: its header, the nonce counter it carried and the clear payload.

#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Commun/Octets.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct AudioPaquetLu {
    AudioEnTeteRTP enTete;
    std::uint64_t compteurNonce = 0;
    Octets audio;
};

} // namespace AuralinAirPlay
