#pragma once
// Frames added to or removed from one block of input, spread evenly through it, so that the pump can follow
// an input whose pace is not the timeline's without a gap or a jump: an added frame is the mean of the two it
// goes between, a removed one leaves its two neighbours side by side.
//
// Frames are interleaved floats of `canaux` channels (1 or 2); the work is done in place, without allocating.

#include <cstdint>

namespace AuralinAirPlay {

// The `images` frames that stand `ajout` frames into `donnees` become `images + ajout` frames from `donnees`
// on. Needs `ajout` < `images`.
void etireBloc(float* donnees, std::int64_t images, std::int64_t ajout, std::int64_t canaux) noexcept;

// The `images` frames at `donnees` become `images - retrait` frames, from `donnees` on. Needs `retrait` <
// `images`.
void resserreBloc(float* donnees, std::int64_t images, std::int64_t retrait, std::int64_t canaux) noexcept;

} // namespace AuralinAirPlay
