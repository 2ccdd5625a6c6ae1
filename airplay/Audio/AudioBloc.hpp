#pragma once
// One block of encoded audio: 352 frames at 44100 Hz stereo, as PCM or as one ALAC frame.

#include "airplay/Commun/Octets.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct AudioBloc {
    // The RTP timestamp of the block's first frame, in frames at 44100 Hz.
    std::uint32_t horodatage = 0;
    // PCM: exactly 1408 bytes, each frame a left then a right sample, signed 16-bit big-endian.
    // ALAC: one ALAC frame as the encoder made it.
    Octets charge;
    // The first block after the producer's creation or after a `vide`: the outputs mark the start of a stream.
    bool debutDeFlux = false;

    friend bool operator==(const AudioBloc&, const AudioBloc&) = default;
};

} // namespace AuralinAirPlay
