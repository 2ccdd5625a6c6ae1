#pragma once
// One sealed AirPlay 2 audio packet, ready to send and to keep for retransmission.

#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Commun/Octets.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct AudioPaquet {
    Octets donnee;
    AudioEnTeteRTP enTete;
    std::uint64_t compteurNonce = 0;
    // Payload size before sealing.
    std::int64_t octetsAudio = 0;

    std::uint16_t numeroSequence() const noexcept { return enTete.numeroSequence; }
    std::uint32_t horodatage() const noexcept { return enTete.horodatage; }
    bool marqueur() const noexcept { return enTete.marqueur; }
};

} // namespace AuralinAirPlay
