#pragma once
// A background task that its owner can stop and start again, with the generation that tells the current run
// from the earlier ones. Not locked itself: every call is made under the owner's one mutex, the same that
// guards the report the task writes, so that "is this run still the current one?" and "write my report" are
// one step.
//
// Starting or stopping advances the generation: a run that comes late (a tick, its own end) checks
// `estCourante(generation)` and changes nothing once replaced. The task stopped last is handed to the next
// run, which may await it before touching a resource that must have one user at a time (a socket's reader).
// Cancelling is left to the caller, outside its lock: `relance` and `arrete` return the task to cancel.

#include "fondation/Tache.hpp"

#include <cstdint>
#include <utility>

namespace Auralin {

class TacheRelancable {
public:
    // Whether a run holds the slot: started and neither stopped nor ended by itself (`finit`).
    bool estActive() const noexcept { return tache_.valide(); }
    bool estCourante(std::uint64_t generation) const noexcept { return generation == generation_; }

    // Opens a new run: `fabrique(generation, precedente)` makes its task (an empty one starts nothing), where
    // `precedente` is the task stopped last, or the one this replaces. Returns the replaced task, to cancel.
    template <typename Fabrique> Tache<> relance(Fabrique&& fabrique) {
        Tache<> remplacee = std::exchange(tache_, {});
        if (remplacee.valide()) precedente_ = remplacee;
        const std::uint64_t generation = ++generation_;
        tache_ = std::forward<Fabrique>(fabrique)(generation, std::exchange(precedente_, {}));
        return remplacee;
    }

    // Ends the current run, if any: its late steps see a stale generation. Returns its task, to cancel.
    Tache<> arrete() {
        ++generation_;
        Tache<> tache = std::exchange(tache_, {});
        if (tache.valide()) precedente_ = tache;
        return tache;
    }

    // The run of `generation` ended by itself: it gives the slot back, unless it was replaced meanwhile.
    void finit(std::uint64_t generation) noexcept {
        if (estCourante(generation)) tache_ = {};
    }

private:
    Tache<> tache_;
    Tache<> precedente_;
    std::uint64_t generation_ = 0;
};

} // namespace Auralin
