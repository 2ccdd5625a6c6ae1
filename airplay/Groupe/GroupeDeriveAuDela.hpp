#pragma once
// Whether the input drifts from the timeline further than the pace following can make up, told from the
// input's arrival: the frames written into the ring less those the timeline went through since its setting,
// at their least and greatest over each second of measure. Unlike the lead, the arrival is moved neither by
// the silences that stand in for late input, nor by backlog cuts, nor by the ratio the following reads at:
// only by the input's own pace, and for a moment by a stall of a loaded machine.
//
// A drift beyond the bound moves the arrival away from the timeline faster than the following reads at the
// bound, every second. A stall does not: input late, then in one burst, lowers one second's least arrival
// alone; a cycle of the sound server lost, or gone later, moves the whole arrival once, at one instant. So the
// drift is beyond the bound once, `suite` seconds in a row, both the least and the greatest arrival stood
// further away than `decalage` seconds earlier by more than the bound covers in that time, and in each half
// of that time too: an input 0.3 % off is told at the tenth measure of its following, 10 s after it started;
// stalls of 50 to 300 ms, one or several, never are, nor are PipeWire's steps of a graph cycle (another
// program starting or ending, every few seconds), each of which moves the arrival within one half alone.
//
// Counts are seconds of input. Used from the engine's strand only, forgotten as each following starts.

#include "fondation/HorlogeContinue.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace AuralinAirPlay {

class GroupeDeriveAuDela {
public:
    // How many measures back each measure is compared with.
    static constexpr int decalage = 4;
    // How many comparisons in a row must find the arrival gone further than the bound.
    static constexpr int suite = 6;

    // How much further than the bound covers the least arrival went, and in how long.
    struct Ecart {
        double secondes;
        Auralin::Duree duree;
    };

    // `borne`: the greatest ratio the following reads at, less 1.
    explicit GroupeDeriveAuDela(double borne) noexcept : borne_(borne) {}

    // One second's least and greatest arrival, the following reading at `ecart` (above 0: faster, the way
    // the input is taken to drift; 0: no way yet). Gives how far the input went beyond the bound over the
    // measures kept, once its drift is beyond it.
    std::optional<Ecart> mesure(double basse, double haute, double ecart) noexcept;
    // A new following starts: earlier measures tell nothing of its input.
    void oublie() noexcept;

private:
    struct Arrivee {
        Auralin::Instant instant;
        double basse;
        double haute;
    };

    const Arrivee& ilYA(std::size_t mesures) const noexcept;

    double borne_;
    std::array<Arrivee, decalage + suite> dernieres_{};
    std::size_t nombre_ = 0;
    int enSuite_ = 0;
};

} // namespace AuralinAirPlay
