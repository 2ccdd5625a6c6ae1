#pragma once
// The pump's input on its way to the producers, read at a pace a little away from the timeline's when the
// pump follows its input: each block of output is taken from the input at points `1 + ecart` frames apart,
// through the band-limited interpolation of GroupeFiltreInterpolation, before every producer, so that one
// resampling serves every encoding.
//
// With `ecart` at 0 and the point on a frame, the block is the input itself, bit for bit: the frames are only
// copied out of the ring. Where the point stands between two frames once `ecart` is back at 0, it is brought
// onto the next frame or the one before, whichever is nearer, at 5 ppm (2.3 s for half a frame at 44.1 kHz),
// before the copying resumes: the sub-sample phase a following leaves is never cut, and the input goes out
// bit for bit again from there. A faster alignment steps the pitch more where it starts and ends: at 20 ppm,
// a 1 kHz tone came out with sidebands 80 dB below it there; at 5 ppm, 86 dB, what its 16-bit samples carry
// anyway. The point moves on continuously from block to block and the
// interpolation has no delay of its own: it reads 44 frames ahead of the point (1 ms at 44.1 kHz), which it
// holds beyond the block it makes, so starting and ending a following move nothing in time.
//
// The position is kept in fixed point (2^-32 of a frame) from the start of the frames held, so that it stays
// exact over any length of stream. One per run of the pump, used from the engine's strand only; nothing is
// allocated after construction.

#include "airplay/Groupe/GroupeFiltreInterpolation.hpp"
#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <cstdint>
#include <vector>

namespace AuralinAirPlay {

class GroupeReechantillonneur {
public:
    // The greatest `ecart` taken, far beyond what the following asks (0.1 %): what the storage is sized for.
    static constexpr double ecartLimite = 0.01;
    // How fast a point between two frames is brought onto one once the following ends, as an `ecart`.
    static constexpr double ecartAlignement = 5e-6;

    // For frames of `canaux` channels (1 or 2), `tailleBloc` output frames at most per block.
    GroupeReechantillonneur(std::int64_t canaux, std::int64_t tailleBloc);

    // How many output frames, up to `images`, the frames held and `disponibles` more from the ring make at
    // this `ecart`.
    std::int64_t imagesPossibles(std::int64_t images, std::int64_t disponibles, double ecart) const noexcept;

    struct Bloc {
        // `images` output frames, valid until the next call.
        const float* donnees = nullptr;
        // Frames read from the ring for it, and input frames the point went past.
        std::int64_t lues = 0;
        std::int64_t consommees = 0;
    };
    // Makes `images` output frames (at most what imagesPossibles allows), reading from the ring what they
    // need.
    Bloc produis(GroupeTamponTempsReel& tampon, std::int64_t images, double ecart) noexcept;

    // Whether the point stands on a frame: the output is then the input as it came, once `ecart` is 0.
    bool aligne() const noexcept { return static_cast<std::uint32_t>(position_) == 0; }

    // Forgets the stream: the point back on a frame with silence before it, nothing held ahead. Gives how
    // many frames read from the ring it dropped.
    std::int64_t vide() noexcept;

private:
    // Where the point stands after `images` frames at this `ecart`, in 2^-32 of a frame.
    std::int64_t fin(std::int64_t images, double ecart) const noexcept;
    // The frames, from the first held, that `images` output frames up to `fin` need.
    std::int64_t requises(std::int64_t images, std::int64_t fin) const noexcept;
    bool copie(std::int64_t images, std::int64_t fin) const noexcept;
    // Drops the frames the interpolation no longer reaches.
    void oublieLesPassees() noexcept;
    // Frames read from the ring ahead of the point.
    std::int64_t enReserve() const noexcept { return tenues_ - (position_ >> 32); }

    std::int64_t canaux_;
    GroupeFiltreInterpolation filtre_;
    std::vector<float> fenetre_;
    std::vector<float> sortie_;
    std::int64_t tenues_ = 0;
    std::int64_t position_ = 0;
};

} // namespace AuralinAirPlay
