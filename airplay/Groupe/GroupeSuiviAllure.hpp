#pragma once
// How much faster or slower than the timeline the pump reads its input while it follows the input's pace: the
// `ecart` of the ratio of input frames to output frames from 1, set by a control loop on the input's lead.
//
// Each second the lead measured (its least value, less the wanted one) is smoothed. The wanted ecart is the
// drift held so far plus a part in proportion to that error, bounded to ±0.1 % (1.7 cents), and each measure
// moves the drift held by a part of the error: a steady drift ends up held whole, the lead back where wanted.
// The ecart applied moves towards the wanted one at 200 ppm a second at most, block by block, so that the
// pitch never steps. On the engine (runs of 100 ms, virtual time): a drift of 20 to 200 ppm is followed in
// one following for as long as it lasts, the drift held within 6 ppm of it and the lead within 1 ms of the
// wanted one with regular runs (on PipeWire's graph cycles of 2048 frames, whose bursts move the least lead
// by 4 ms from second to second: 46 ppm and 8 ms). A lead short by a graph cycle (43 ms) stops making blocks
// late 14 s after it and is made up 43 s after it, at the bound for most of it; the drift held then goes back
// to 0, slowly, since telling a drift of 20 ppm (1.2 ms a minute) from none takes a minute or so of lead, and
// the following ends once the drift held stayed under 10 ppm and the lead near the wanted one for ten seconds
// (133 s after the step). The ecart then goes back to 0 and, once the resampler's point stands on a frame
// again, the input goes out bit for bit.
//
// A drift beyond the bound cannot be followed: at the bound the lead goes on moving away. Once it moved on
// 10 ms further than it stood nearest the wanted one, the drift held is set to the bound: the following stays
// at the bound the input's way for as long as the drift lasts, whatever lead a backlog cut or a silence then
// leaves, and never reads the input the other way. A stall of a loaded machine, or PipeWire's graph going a
// cycle later, moves the lead that far too, but at once: a line says that the input drifts beyond the bound
// (then at most every ten minutes) only when its arrival, less what moved it at once, keeps moving away
// faster than the bound, second after second (GroupeDeriveAuDela).
//
// Each following is logged when it starts and when it ends, with how long it lasted, the largest ecart and
// the frames it added or removed. Used from the engine's strand only.

#include "airplay/Groupe/GroupeDeriveAuDela.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class GroupeSuiviAllure {
public:
    // Never further from the input's pace than 0.1 % (1.7 cents).
    static constexpr double ecartMax = 0.001;
    // Per second of lead missing or in excess, the part of the wanted ecart in proportion.
    static constexpr double gain = 0.15;
    // Per second of lead missing or in excess, how far each second's measure moves the drift held: slow
    // beside the part in proportion, so that the drift held takes in the runs' jitter only averaged over a
    // minute or so, and a step made up leaves little of it.
    static constexpr double gainDerive = 0.003;
    // How fast the ecart applied may move, per second.
    static constexpr double pente = 200e-6;
    // The following ends once, for `mesuresFin` seconds in a row, the drift held stayed within `deriveFin`
    // and the lead on average within `erreurFin` of the wanted one. A drift under 10 ppm takes more than 13
    // minutes to make blocks wait again.
    static constexpr double deriveFin = 10e-6;
    static constexpr double erreurFin = 0.002;
    static constexpr int mesuresFin = 10;
    // At the bound, how much further the lead may still move away before the drift held is set to the bound:
    // several times what the runs' bursts move the smoothed lead.
    static constexpr double erreurAuDela = 0.010;
    // Least interval between two lines saying that the drift is beyond the bound, within one following.
    static constexpr Auralin::Duree rappelAuDela = std::chrono::minutes(10);

    explicit GroupeSuiviAllure(double frequence) noexcept : frequence_(frequence), auDela_(ecartMax) {}

    bool enCours() const noexcept { return debut_.has_value(); }
    // The ecart for the next block: above 0, the input is read faster than the timeline.
    double ecart() const noexcept { return ecart_; }

    // Starts following, the lead being `erreur` seconds above the wanted one (below it when negative);
    // `constat` says what was seen, for the log.
    void commence(double erreur, const std::string& constat);
    // One second's measure while following: its least lead less the wanted one, and the input's least and
    // greatest arrival (GroupeDeriveAuDela).
    void mesure(double erreur, double arriveeBasse, double arriveeHaute);
    // After a block of `images` output frames, for which the point went `consommees` input frames further,
    // and stands on a frame (`aligne`) or not: the ecart moves on. True when the following ended with this
    // block.
    bool avance(std::int64_t images, std::int64_t consommees, bool aligne);
    // The timeline is set again: the following ends at once.
    void interromps();

private:
    bool aLaBorne() const noexcept;
    void surveilleBorne();
    void disAuDela(const GroupeDeriveAuDela::Ecart& auDela);
    void termine(const std::string& comment);

    double frequence_;
    std::optional<Auralin::Instant> debut_;
    double erreurLissee_ = 0;
    // The input's drift as the loop holds it: what is left of the wanted ecart once the lead is where wanted.
    double derive_ = 0;
    double voulu_ = 0;
    double ecart_ = 0;
    // Of the largest magnitude, with its sign.
    double ecartExtreme_ = 0;
    // Output frames less input frames gone by since the start.
    std::int64_t difference_ = 0;
    // The measures in a row that allow the end, and the sum of their errors.
    int mesuresCalmes_ = 0;
    double sommeErreurs_ = 0;
    // While the ecart applied stands at the bound the error's way: the error nearest the wanted lead since.
    std::optional<double> plusPresALaBorne_;
    GroupeDeriveAuDela auDela_;
    std::optional<Auralin::Instant> dernierAuDela_;
    bool finDemandee_ = false;
};

} // namespace AuralinAirPlay
