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
// Standing further behind would take blocks of silence, and the music plays from the first run on: once set,
// the timeline never stands further behind but by the pace following. A run longer than any before counts for
// the next setting; until then a block whose input is late leaves late, which the receivers' latency absorbs.
// So the setting allows from the start for what the runs will need. A capture hands runs of
// `EnvoiAudio::runEntree`, and some servers hand them unevenly: PulseAudio hands a recording's first fragment
// partly, then for the first seconds a fragment's frames up to half a fragment late (in bursts of 0.6 to 1.5
// fragments, 100 ms apart), and now and then later on. A first run shorter than a capture's runs tells such a
// server, and every setting then stands a run and a half of the capture's and two blocks behind the input:
// on PulseAudio a run and two blocks left blocks waiting up to 50 ms for their input in the first seconds of
// a start, this leaves them none but a loaded machine's stalls.
//
// Input that stops coming leaves silence in its place, and when it comes again (the app quit and started again
// while the rooms stayed on) it is a start like the first: silence goes on, each block at its instant, until
// the timeline stands behind its first run as at a setting, and the input then goes out from the block that
// follows, bit for bit, where sending it at once would have left it late and taken that for a drift.
//
// Between two settings the input does not keep the timeline's pace: a sound server's clock drifts from ours,
// and PipeWire may go on delivering the recording later for good, by up to a cycle of its graph (43 ms at its
// largest quantum), after its quantum changed for a moment or on a loaded machine. So the lead is measured at
// every look of the pump, as the input written beyond the timeline's position at that instant, and taken each
// second: its least and greatest values, and how many runs came after it had fallen under one block (the
// blocks then waited for them). When the blocks waited for most runs two seconds in a row, or the greatest
// lead stayed near the backlog cut for five seconds, the pump follows the input's pace (GroupeSuiviAllure):
// it reads the input a little slower or faster, by a ratio that moves slowly, until the least lead is two
// blocks again and for as long as a drift lasts. One late run, or a stall, is no change of pace, and an input
// that keeps the timeline's pace goes out as it came, bit for bit. A backlog cut keeps the lead a setting
// wants: cut closer, the blocks would wait for the next runs, and a following would read the input slower
// than the timeline while it comes faster.
//
// Runs can also come later for good by a step: PipeWire drops 1,536 to 2,048 frames (32 to 43 ms) of what a
// sink plays at each change of its graph's quantum, which another program's stream starting or ending makes.
// The lead then falls by that much at once, and a few such steps in a row take it past what the pump waits
// for a block's input. So the pump also notes when runs come: while they still come, a block whose input is
// late waits for it (`entreeVient`, `runAttendue`) and leaves late, which the receivers' latency absorbs,
// rather than leave a gap of silence in the music; the following then stands the timeline back behind it.
//
// Counts are input frames. One per run of the pump, used from the engine's strand only.

#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Groupe/GroupeSuiviAllure.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

class GroupeAvanceEntree {
public:
    // The least margin of a setting of the timeline, which runs of up to about 10 ms need.
    static constexpr Auralin::Duree margeMin = std::chrono::milliseconds(20);
    // The greatest lead a run is followed with: half the backlog cut, so that what the timeline holds back
    // stays below it (runs handed unevenly call for 166 ms at most, still a third of the cut below it).
    static constexpr Auralin::Duree avanceMax = std::chrono::milliseconds(125);
    // How long after a setting of the timeline the lead is first measured: a new recording's first moments
    // tell nothing of its pace.
    static constexpr Auralin::Duree debutEcoute = std::chrono::seconds(1);
    // The span over which each least and greatest lead is taken.
    static constexpr Auralin::Duree fenetre = std::chrono::seconds(1);

    // `seuilRetard`: the unread input beyond which the pump cuts its backlog.
    GroupeAvanceEntree(double frequence, std::int64_t tailleBloc, std::int64_t seuilRetard) noexcept;

    // Takes the size of the last run written, from the setting on: the first tells whether the server hands
    // its runs unevenly, the longest what the next setting needs.
    void observe(std::int64_t run) noexcept;

    // For a setting of the timeline with `nonLues` frames unread and `chargees` frames loaded into the
    // producers so far (input, silence and added frames, less the removed ones): how far ahead of now it
    // puts the next block. A following under way ends.
    Auralin::Duree marge(std::int64_t nonLues, std::int64_t chargees);

    // At every look of the pump at its input, with the same counts and the frames written into the ring so
    // far.
    void releve(std::int64_t chargees, std::int64_t nonLues, std::int64_t ecrites);
    // Whether the input still comes: a run came less than `EnvoiAudio::arretEntree` before the last look.
    // PipeWire's runs come 85 to 128 ms apart on its graph's cycles, seldom more than 200 ms apart on a
    // loaded machine, up to a third of a second when its pulse server stalls on busy cores; a sound server
    // that stalls for longer, or a capture that ends, leaves a longer wait.
    bool entreeVient() const noexcept;
    // When the next run should come at the input's pace: the longest run's length after the last one came.
    Auralin::Instant runAttendue() const noexcept;
    // A backlog was cut, a block of input was lost, or silence stood in for input too late: what was measured
    // since the last span no longer tells the input's pace. A following goes on at its ratio.
    void rupture() noexcept;
    // Silence stood in for input that stopped coming: a break, and the input that comes again is a new start,
    // which the timeline stands behind as it did at the first.
    void silence() noexcept;
    // From a silence until the input's start again: meanwhile more silence goes out, each block at its
    // instant. Sent as it came, the input would leave late from its first block on a server that hands a
    // start unevenly, and that lateness would be followed as a drift; silence before it is no gap in the music.
    bool attendLaReprise() const noexcept { return repriseAttendue_; }
    // When the input that comes again starts going out: a setting's lead behind its first run, as at a start;
    // none before that run came (`nonLues` 0).
    std::optional<Auralin::Instant> reprise(std::int64_t nonLues);
    // The timeline's next block, sent at `envoi`, is the first of the input that came again. As `marge`, with
    // the frames loaded so far.
    void reprend(Auralin::Instant envoi, std::int64_t chargees);

    // The unread input a backlog cut keeps: the lead a setting of the timeline wants right after a run.
    std::int64_t gardeesALaCoupe() const noexcept { return besoin(); }

    // How much faster than the timeline (below 0: slower) the next block reads its input.
    double ecartAllure() const noexcept { return suivi_.ecart(); }
    // After a block of input, as GroupeSuiviAllure::avance.
    void charge(std::int64_t images, std::int64_t consommees, bool aligne);

private:
    // The least and greatest lead over one span, the runs that came in it and those the blocks waited for,
    // and the least and greatest arrival of the input (GroupeDeriveAuDela).
    struct Etendue {
        std::int64_t moins = 0;
        std::int64_t plus = 0;
        std::int64_t runs = 0;
        std::int64_t runsAttendus = 0;
        std::int64_t arriveeBasse = 0;
        std::int64_t arriveeHaute = 0;
    };
    static constexpr std::size_t fenetresGardees = 5;

    std::int64_t besoin() const noexcept;
    Auralin::Duree margeVoulue(std::int64_t nonLues) const noexcept;
    void regle(Auralin::Instant origine, std::int64_t chargees);
    void oublieMesures() noexcept;
    void decide();

    double frequence_;
    std::int64_t tailleBloc_;
    std::int64_t avanceMax_;
    // The greatest lead held before the following starts: a fifth of the backlog cut away from it.
    std::int64_t plafond_;
    // A capture's run, in frames.
    std::int64_t runEntree_;
    // The first run written and the longest; none before a run came.
    std::optional<std::int64_t> premierRun_;
    std::int64_t plusLongRun_ = 0;
    Auralin::Instant reglage_{};
    bool repriseAttendue_ = false;
    std::optional<Auralin::Instant> reprise_;
    // Where the last setting put the timeline: the send instant of the first frame loaded after it.
    Auralin::Instant origine_{};
    std::int64_t chargeesAuReglage_ = 0;
    // The spans measured since the last setting, break or end of a following, the latest at (nombre - 1)
    // modulo the size.
    std::array<Etendue, fenetresGardees> fenetres_{};
    std::size_t nombre_ = 0;
    std::optional<Auralin::Instant> debutFenetre_;
    Etendue courante_;
    // The ring's count at the last look, and the least lead since the last run came (none before one came).
    std::int64_t ecritesVues_ = 0;
    std::optional<std::int64_t> moinsAvantRun_;
    // The last look, the ring's count when a look last saw it grow, and that look: when the last run came
    // (within a look; the pump looks at least once a block). Followed from the first look on, the start of
    // the listening included.
    Auralin::Instant regard_{};
    std::int64_t ecritesArrivee_ = 0;
    std::optional<Auralin::Instant> arrivee_;
    GroupeSuiviAllure suivi_;
};

} // namespace AuralinAirPlay
