#pragma once
// The receiving side of sealed AirPlay 2 audio packets, given the stream key. It keeps no state: packets
// open in any order and with any counter, and replays are not detected (that is the receiver's business).

#include "airplay/Audio/AudioPaquetLu.hpp"
#include "airplay/Commun/Octets.hpp"

namespace AuralinAirPlay {

class AudioDechiffreurPaquets {
public:
    // Fails with `chiffrement` unless the key has 32 bytes.
    explicit AudioDechiffreurPaquets(OctetsVue cle);

    // Fails with `messageIllisible` (too short, header refused) or `chiffrement` (tag refused).
    AudioPaquetLu ouvre(OctetsVue paquet) const;

private:
    Octets cle_;
};

} // namespace AuralinAirPlay
