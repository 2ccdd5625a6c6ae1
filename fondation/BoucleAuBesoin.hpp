#pragma once
// A periodic look that runs only while it has something to watch, and holds no timer otherwise: a program
// at rest must not wake for nothing.
//
//     boucle_ = BoucleAuBesoin(executeur, 500ms,
//                              [this] { return !pieces().empty(); },           // something to watch?
//                              [this]() -> asio::awaitable<void> { ... });     // one look
//
// While `aSurveiller` holds, `pas` runs a period after the end of its previous run. When it no longer holds
// after a run, the loop parks: no timer, only an observation of the fields `aSurveiller` read, whose change
// (or `reveille()`, for what is not observed) makes it look again. Its first run after parking comes at the
// instant it would have run had it kept looking in vain all along: the end of its last run (or the start)
// plus a whole number of periods, the first one after now. A parked loop so changes none of the instants a
// watcher of its results sees.
//
// Made, run and dropped on the main executor. Dropping the handle or `arrete()` ends it for good.

#include "fondation/HorlogeContinue.hpp"
#include "fondation/SuiviContinu.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <functional>
#include <memory>

namespace Auralin {

class BoucleAuBesoin {
public:
    BoucleAuBesoin() = default;
    // Looks at `aSurveiller` at once: the first run may come a period from now.
    BoucleAuBesoin(asio::any_io_executor executeur, Duree periode, std::function<bool()> aSurveiller,
                   std::function<asio::awaitable<void>()> pas);
    BoucleAuBesoin(BoucleAuBesoin&&) noexcept = default;
    BoucleAuBesoin& operator=(BoucleAuBesoin&& autre) noexcept;
    ~BoucleAuBesoin();

    // Something `aSurveiller` reads but does not observe has changed: a parked loop looks again.
    void reveille();
    // Ends the loop, a run under way included (at its next wait); nothing restarts it.
    void arrete();
    // Whether a run is planned or under way.
    bool tourne() const noexcept;

private:
    struct Etat;
    static void demarreSiBesoin(const std::shared_ptr<Etat>& etat);
    static void parque(const std::shared_ptr<Etat>& etat);
    static asio::awaitable<void> regarde(std::shared_ptr<Etat> etat);

    std::shared_ptr<Etat> etat_;
};

} // namespace Auralin
