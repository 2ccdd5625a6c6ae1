#pragma once
// Frames of the input taken at any points between its frames, band-limited: each from the 32 frames around
// its point weighted by a sinc windowed with Kaiser's window (β = 10). The pump uses it to follow its input's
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
    // Frames taken on each side of a point: the frame at the point or just before it is the last of the
    // first half.
    static constexpr std::int64_t demiLargeur = 16;

    // Makes the table if no filter made it yet: done before the audio path, which must not allocate.
    GroupeFiltreInterpolation();

    // Writes at `sortie` `images` frames of `canaux` channels, taken at points spread evenly from `depart`
    // on, `parcours` apart from the first to the one after the last. Points are in 2^-32 of a frame from the
    // start of `fenetre`, which holds every frame within `demiLargeur` of them.
    void interpole(const float* fenetre, std::int64_t depart, std::int64_t parcours, std::int64_t images,
                   std::int64_t canaux, float* sortie) const noexcept;

private:
    const float* table_;
};

} // namespace AuralinAirPlay
