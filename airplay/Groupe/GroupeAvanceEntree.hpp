#pragma once
// How far the pump's timeline stands behind the arrival of its input, so that each block's input has come by
// the block's send instant and the block leaves at its own instant, with one wake-up of the pump per block.
//
// The capture delivers its input in runs. Right after one, the next comes a run later; a block that straddles
// two runs waits for the second, and a run may come a little late: the timeline needs a run and two blocks of
// input ahead of it, or its blocks go out late, in bursts, each run's worth at once. The input already unread
// counts towards that. Runs that would need more than `avanceMax` are bursts after a stall, not the capture's
// pace: they are not followed, and the backlog cut deals with them.
//
// Standing further behind takes blocks of silence, a gap in what the speakers play: it is done only in the
// first moments after a setting of the timeline (a new recording's first cycle is shorter than the next
// ones), when the listener hears the music start. Later, a longer run only counts for the next setting: a
// block whose input is late leaves late, which the receivers' latency absorbs, rather than cut the music.
//
// Between two settings the input does not keep the timeline's pace: a sound server's clock drifts from ours,
// and PipeWire may go on delivering the recording later for good, by up to a cycle of its graph (43 ms at its
// largest quantum), after its quantum changed for a moment or on a loaded machine. So the lead is measured at
// every look of the pump, as the input written beyond the timeline's position at that instant, and taken each
// second: its least and greatest values, and how many runs came after it had fallen under one block (the
// blocks then waited for them). When the blocks waited for most runs two seconds in a row, frames are added
// to the input until the least lead is two blocks again; one late run, or a stall, is no change of pace. When
// the greatest lead stayed near the backlog cut for five seconds, frames are removed, down to that same least
// lead. Either is spread over a few seconds, a frame in a hundred at most, an added frame being the mean of
// its neighbours: no gap in the music and no jump, a pitch change of a sixth of a semitone at most while it
// lasts, and an input that keeps the timeline's pace goes out as it came, bit for bit.
//
// Counts are input frames. One per run of the pump, used from the engine's strand only.

#include "fondation/HorlogeContinue.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class GroupeAvanceEntree {
public:
    // The least margin of a setting of the timeline, which runs of up to about 10 ms need.
    static constexpr Auralin::Duree margeMin = std::chrono::milliseconds(20);
    // The greatest lead followed: half the backlog cut, so that what the timeline holds back stays below it.
    static constexpr Auralin::Duree avanceMax = std::chrono::milliseconds(125);
    // How long after a setting of the timeline silence may still go in to stand it further behind; the lead
    // is measured only after it.
    static constexpr Auralin::Duree debutEcoute = std::chrono::seconds(1);
    // The span over which each least and greatest lead is taken.
    static constexpr Auralin::Duree fenetre = std::chrono::seconds(1);
    // How long an adjustment of the lead takes when it needs no more than a frame in `allureMax`.
    static constexpr Auralin::Duree etalement = std::chrono::seconds(5);
    static constexpr std::int64_t allureMax = 100;

    // `seuilRetard`: the unread input beyond which the pump cuts its backlog.
    GroupeAvanceEntree(double frequence, std::int64_t tailleBloc, std::int64_t seuilRetard) noexcept;

    // Takes the size of the last run written; gives how many blocks of silence must go in before the next
    // input so that the timeline stands far enough behind a run longer than any before (none once the
    // start of the listening is past).
    std::int64_t observe(std::int64_t run) noexcept;

    // For a setting of the timeline with `nonLues` frames unread and `chargees` frames loaded into the
    // producers so far (input, silence and added frames, less the removed ones): how far ahead of now it
    // puts the next block.
    Auralin::Duree marge(std::int64_t nonLues, std::int64_t chargees) noexcept;

    // At every look of the pump at its input, with the same counts and the frames written into the ring so
    // far.
    void releve(std::int64_t chargees, std::int64_t nonLues, std::int64_t ecrites);
    // Silence stood in for missing input, a backlog was cut or a block of input was lost: what was measured
    // no longer tells the input's pace, and an adjustment under way is given up.
    void rupture() noexcept;

    // Frames to add to (> 0) or to remove from (< 0) the next whole block of input read.
    std::int64_t ajustement() const noexcept;
    // That many were, signed likewise.
    void ajuste(std::int64_t images) noexcept;

private:
    // The least and greatest lead over one span, the runs that came in it and those the blocks waited for.
    struct Etendue {
        std::int64_t moins = 0;
        std::int64_t plus = 0;
        std::int64_t runs = 0;
        std::int64_t runsAttendus = 0;
    };
    static constexpr std::size_t fenetresGardees = 5;

    std::int64_t besoin() const noexcept;
    void oublieMesures() noexcept;
    void decide();
    void lanceAjustement(std::int64_t nombre, const std::string& constat);

    double frequence_;
    std::int64_t tailleBloc_;
    std::int64_t avanceMax_;
    // The greatest lead held before frames are removed: a fifth of the backlog cut away from it.
    std::int64_t plafond_;
    std::int64_t plusLongRun_ = 0;
    // The frames of input the timeline holds ahead of the next block to send, as the last setting and the
    // silences since left it.
    std::int64_t avance_ = 0;
    Auralin::Instant reglage_{};
    // Where the last setting put the timeline: the send instant of the first frame loaded after it.
    Auralin::Instant origine_{};
    std::int64_t chargeesAuReglage_ = 0;
    // The spans measured since the last setting, adjustment or break, the latest at (nombre - 1) modulo the
    // size.
    std::array<Etendue, fenetresGardees> fenetres_{};
    std::size_t nombre_ = 0;
    std::optional<Auralin::Instant> debutFenetre_;
    Etendue courante_;
    // The ring's count at the last look, and the least lead since the last run came (none before one came).
    std::int64_t ecritesVues_ = 0;
    std::optional<std::int64_t> moinsAvantRun_;
    // Frames still to add (> 0) or remove (< 0), and at most how many per block.
    std::int64_t aAjuster_ = 0;
    std::int64_t parBloc_ = 1;
};

} // namespace AuralinAirPlay
