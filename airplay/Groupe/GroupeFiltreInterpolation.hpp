#pragma once
// One frame of the input taken at any point between two of its frames, band-limited: the 32 frames around the
// point weighted by a sinc windowed with Kaiser's window (β = 10). The pump uses it to follow its input's
// pace with a ratio a little away from 1, where tones come out with their distortion more than 100 dB below
// them.
//
// The weights are tabled once per process at 256 points between two frames, with the step to the next point,
// and drawn for the point asked by linear interpolation between two of them. At a point on a frame itself,
// the weights are exactly 1 there and 0 elsewhere: the frame comes out as it went in.
//
// Frames are interleaved floats of 1 or 2 channels. Nothing is allocated once the table is made.

#include <cstdint>

namespace AuralinAirPlay {

class GroupeFiltreInterpolation {
public:
    // Frames taken on each side of the point: the frame at the point or just before it is the last of the
    // first half.
    static constexpr std::int64_t demiLargeur = 16;

    // Makes the table if it is not made yet: done before the audio path needs it, which must not allocate.
    static void prepare();

    // Writes at `sortie` the frame at `phase` (in 2^-32 of a frame) after the frame `demiLargeur - 1` frames
    // into `fenetre`, which holds `2 * demiLargeur` frames of `canaux` channels.
    static void interpole(const float* fenetre, std::uint32_t phase, std::int64_t canaux,
                          float* sortie) noexcept;
};

} // namespace AuralinAirPlay
