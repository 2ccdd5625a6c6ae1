#pragma once
// Frames of the input taken at any points between its frames, band-limited: each from the 88 frames around
// its point weighted by a sinc windowed with Kaiser's window (β = 12.7). The pump uses it to follow its
// input's pace with a ratio a little away from 1.
//
// The image of a tone lies as far above half the rate as the tone lies below it (24.1 kHz for 20 kHz at
// 44.1 kHz), and the sinc is cut at half the rate: its step from pass to stop stands between the band kept
// and its images, and its weights stay 0 on every frame but the point's. Its 88 frames make that step narrow
// enough for tones up to 20 kHz read at any ratio within 0.1 % of 1 (tones 10 Hz apart, floats in and out):
// all but the tone stays at least 122.5 dB below it at 44.1 kHz and 126.9 dB at 48 kHz, the output's
// difference from the tone itself at the points read at least 116.7 and 119.6 dB below it, and its level
// within 0.00002 dB of the tone's wherever the point stands.
//
// The weights are tabled once per process at 1024 points between two frames, with the step to the next point,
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
    static constexpr std::int64_t demiLargeur = 44;

    // What the weighting runs on: the processor's widest vectors (eight floats with AVX2, else four), or four
    // floats, which the shipped build may take of any processor.
    enum class Vecteurs { lesPlusLarges, deQuatre };

    // Makes the table if no filter made it yet: done before the audio path, which must not allocate.
    explicit GroupeFiltreInterpolation(Vecteurs vecteurs = Vecteurs::lesPlusLarges);

    // Writes at `sortie` `images` frames of `canaux` channels, taken at points spread evenly from `depart`
    // on, `parcours` apart from the first to the one after the last. Points are in 2^-32 of a frame from the
    // start of `fenetre`, which holds every frame within `demiLargeur` of them.
    void interpole(const float* fenetre, std::int64_t depart, std::int64_t parcours, std::int64_t images,
                   std::int64_t canaux, float* sortie) const noexcept;

private:
    using Interpolation = void (*)(const float* table, const float* fenetre, std::int64_t depart,
                                   std::int64_t parcours, std::int64_t images, std::int64_t canaux,
                                   float* sortie) noexcept;

    const float* table_;
    Interpolation interpolation_;
};

} // namespace AuralinAirPlay
