#pragma once
// A byte-stream transform that a TCP connection applies once its link is paired: what is sent goes through
// `chiffre`, what is received through `dechiffre`. The connection owns its transform and calls it in the
// order of the bytes, so its counters and pending bytes follow the stream.

#include "airplay/Commun/Octets.hpp"

namespace AuralinAirPlay {

class TransformationFlux {
public:
    virtual ~TransformationFlux() = default;

    // Bytes about to be sent into the bytes to put on the wire; fails with ErreurAirPlay.
    virtual Octets chiffre(OctetsVue clair) = 0;
    // Bytes from the wire into clear bytes; may keep an incomplete unit for the next call and give fewer
    // bytes, or none; fails with ErreurAirPlay.
    virtual Octets dechiffre(OctetsVue recu) = 0;
};

} // namespace AuralinAirPlay
