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
// Counts are input frames. One per run of the pump, used from the engine's strand only.

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <cstdint>

namespace AuralinAirPlay {

class GroupeAvanceEntree {
public:
    // The least margin of a setting of the timeline, which runs of up to about 10 ms need.
    static constexpr Auralin::Duree margeMin = std::chrono::milliseconds(20);
    // The greatest lead followed: half the backlog cut, so that what the timeline holds back stays below it.
    static constexpr Auralin::Duree avanceMax = std::chrono::milliseconds(125);
    // How long after a setting of the timeline silence may still go in to stand it further behind.
    static constexpr Auralin::Duree debutEcoute = std::chrono::seconds(1);

    GroupeAvanceEntree(double frequence, std::int64_t tailleBloc) noexcept;

    // Takes the size of the last run written; gives how many blocks of silence must go in before the next
    // input so that the timeline stands far enough behind a run longer than any before (none once the
    // start of the listening is past).
    std::int64_t observe(std::int64_t run) noexcept;

    // For a setting of the timeline with `nonLues` frames unread: how far ahead of now it puts the next block.
    Auralin::Duree marge(std::int64_t nonLues) noexcept;

private:
    std::int64_t besoin() const noexcept;

    double frequence_;
    std::int64_t tailleBloc_;
    std::int64_t avanceMax_;
    std::int64_t plusLongRun_ = 0;
    // The frames of input the timeline holds ahead of the next block to send, as the last setting and the
    // silences since left it.
    std::int64_t avance_ = 0;
    Auralin::Instant reglage_{};
};

} // namespace AuralinAirPlay
