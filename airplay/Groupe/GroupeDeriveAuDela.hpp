#pragma once
// Whether the input drifts from the timeline further than the pace following can make up, told from the
// input's arrival: the frames written into the ring less those the timeline went through since its setting,
// at their least and greatest over each second of measure. Unlike the lead, the arrival is moved neither by
// the silences that stand in for late input, nor by backlog cuts, nor by the ratio the following reads at:
// only by the input's own pace, for a moment by a stall of a loaded machine, and for good by PipeWire's
// steps.
//
// A drift beyond the bound moves the arrival away from the timeline faster than the following reads at the
// bound, a little every second. What else moves it does so by much at once: input late, then in one burst,
// lowers one second's least arrival, and the next second brings it back; PipeWire drops a graph cycle (32 to
// 43 ms) of what a sink plays at each change of its graph's quantum (another program's stream starting or
// ending), and the whole arrival comes that much later for good, every second or two while programs come and
// go. So a second's move of either arrival is left out when it strays further than `saut` from the pace that
// arrival held over the last `decalage` seconds, the moves left out aside (a drift of 1 % moves it 10 ms a
// second, a graph's bursts a few ms more or less); so is the next second's move if it strays the same way, as
// it holds the rest of a step: on a loaded machine the runs come unevenly, and a second's least or greatest
// after a step, taken over fewer runs than a whole second's, shows only part of it. On what is kept the drift
// is beyond the bound once, `suite` seconds in a row, both the least and the greatest arrival stood further
// away than `decalage` seconds earlier by more than the bound covers in that time, and in each half of that
// time too: an input 0.3 % off is told at the tenth measure of its following, 10 s after it started; stalls
// of 50 to 300 ms, one or several, never are, nor steps 1 to 3 s apart.
//
// What that gives up: a rate off by more than 2 %, which strays from a pace of 0 by more than `saut` every
// second, is never told (no clock is that far off; the pump's counts of cuts and silences show such a rate);
// nor is a drift just beyond the bound while steps come every second or two, as the seconds they move are
// left out, drift and all. Losses smaller than `saut` count as they come: mpv speaking PipeWire natively
// costs 5 to 9 ms at each start and end, and started every few seconds it makes the input come later faster
// than the bound for as long as it goes on.
//
// Counts are seconds of input. Used from the engine's strand only, forgotten as each following starts.

#include "fondation/HorlogeContinue.hpp"

#include <array>
#include <cstddef>
#include <optional>

namespace AuralinAirPlay {

class GroupeDeriveAuDela {
public:
    // How many measures back each measure is compared with, and over how many the pace each move is set
    // against is taken.
    static constexpr int decalage = 4;
    // How many comparisons in a row must find the arrival gone further than the bound.
    static constexpr int suite = 6;
    // How far one second's move may stray from the pace held and still count.
    static constexpr double saut = 0.020;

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
    // The least arrival, then the greatest.
    using Extremes = std::array<double, 2>;
    struct Arrivee {
        Auralin::Instant instant;
        Extremes mesuree;
        // Less every move left out since the following started.
        Extremes gardee;
    };

    const Arrivee& ilYA(std::size_t mesures) const noexcept;
    Extremes garde(const Arrivee& nouvelle) noexcept;

    double borne_;
    std::array<Arrivee, decalage + suite> dernieres_{};
    std::size_t nombre_ = 0;
    int enSuite_ = 0;
    // How far the last second's move of each arrival strayed from its pace when that was further than `saut`,
    // 0 otherwise.
    Extremes sauts_{};
};

} // namespace AuralinAirPlay
