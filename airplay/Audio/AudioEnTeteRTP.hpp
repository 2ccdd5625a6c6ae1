#pragma once
// The fixed 12-byte RTP header in front of every audio packet: version 2, payload type 96, no padding,
// extension or CSRC. Its last 8 bytes are also the additional authenticated data of a sealed packet.

#include "airplay/Commun/Octets.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct AudioEnTeteRTP {
    bool marqueur = false;
    std::uint16_t numeroSequence = 0;
    std::uint32_t horodatage = 0;
    std::uint32_t ssrc = 0;

    static constexpr std::int64_t taille = 12;
    static constexpr std::uint8_t octetVersion = 0x80;
    static constexpr std::uint8_t typeCharge = 0x60;

    // Reads the first 12 bytes of a received packet, the payload after them unexamined. Fails with
    // messageIllisible when the packet is shorter or is not an audio packet of this form.
    static AudioEnTeteRTP lisant(OctetsVue paquet);

    void ajoute(Octets& donnee) const;
    // The timestamp then the SSRC, big-endian: the header's bytes 4 to 11.
    Octets donneesAuthentifiees() const;

    friend bool operator==(const AudioEnTeteRTP&, const AudioEnTeteRTP&) = default;
};

} // namespace AuralinAirPlay
