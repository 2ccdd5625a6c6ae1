#pragma once
// Virtual time for the tests whose subject is time: while a `TempsVirtuel` lives, `HorlogeContinue::now()` stands
// still unless the test moves it, and every timer on the clock (sleeps, deadlines, `Minuterie`) fires at its
// exact virtual instant, without any real waiting.
//
//     TempsVirtuel temps;                         // the clock stops at the real instant of now
//     auto client = ...(temps.executeur());       // everything runs on the driver's io_context
//     temps.avance(10s);                          // every handler due within 10 s runs, timer after timer
//     EXPECT_EQ(tentative, temps.debut() + 10s);  // exact: no margin
//     temps.execute([&]() -> asio::awaitable<void> { ... }());  // or: run a coroutine to its end, time
//                                                               // jumping to the next timer whenever idle
//
// As in libtorrent's simulations, time moves only when nothing is ready to run: the driver runs every ready
// handler, then jumps to the earliest pending timer, never past the instant asked for. Sockets keep working on
// loopback in the same context. Before each jump the driver gives outside work a couple of real milliseconds to
// come in; a peer on another thread or process that may take longer (a real receiver, a name lookup on Asio's
// resolver thread) races the jump: tests that wait for such a peer under a deadline stay in real time.
// A TCP peer played by the test sets TCP_NODELAY: otherwise the kernel holds a second small write until the
// first is acknowledged, up to 40 ms of real time, while virtual time runs on.
// One driver at a time, on the test's thread; timers of any other io_context do not follow it.
//
// A test whose setup needs a real peer (a session opened against a real receiver) starts the driver with
// `Depart::differe`: its context then runs in real time (AuralinTests::execute) until `fige()` stops the clock
// at the real instant of then, once nothing outside the context decides what happens next.

#include "fondation/HorlogeContinue.hpp"
#include "tests/commun/CoroutineEssai.hpp"

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace AuralinTests {

class TempsVirtuel {
public:
    // Whether work may come in from outside the context (a peer on another thread or process, a socket): with
    // none, time jumps at once, without the short real wait that lets such work in.
    enum class Dehors { possible, aucun };

    // Whether the clock stops at construction or only at `fige()`.
    enum class Depart { maintenant, differe };

    explicit TempsVirtuel(Dehors dehors = Dehors::possible, Depart depart = Depart::maintenant)
        : dehors_(dehors) {
        if (depart == Depart::maintenant) fige();
    }
    TempsVirtuel(const TempsVirtuel&) = delete;
    TempsVirtuel& operator=(const TempsVirtuel&) = delete;

    asio::io_context& contexte() noexcept { return io_; }
    asio::any_io_executor executeur() { return io_.get_executor(); }

    Auralin::Instant maintenant() const noexcept { return Auralin::HorlogeContinue::now(); }
    Auralin::Instant debut() const noexcept { return bascule_.debut; }
    Auralin::Duree ecoule() const noexcept { return maintenant() - debut(); }

    // Stops the clock at the real instant of now; from then on time moves only as the test moves it.
    void fige() { bascule_.active(); }

    // Lets `duree` pass: every handler due meanwhile runs at its own instant, in order.
    void avance(Auralin::Duree duree) { avanceJusqua(maintenant() + duree); }

    // The machine slept for `duree`: the clock jumps at once, and every timer due meanwhile fires late, at the
    // instant of waking, when the test next runs the context.
    void saute(Auralin::Duree duree) { regle(maintenant() + duree); }

    void avanceJusqua(Auralin::Instant cible) {
        for (;;) {
            const auto timer = executePrets();
            const auto suivante = std::min(timer, cible);
            if (suivante <= maintenant()) return;
            if (arriveDuDehors()) continue;
            if (timer == suivante) ++reveils_;
            regle(suivante);
        }
    }

    // How many times `avance` moved time to a pending timer: how often the code on the context woke by itself.
    std::int64_t reveils() const noexcept { return reveils_; }

    // Runs `corps` to its end; an exception escaping it fails the test. Whenever nothing is ready, time jumps
    // to the next timer; with no timer pending, the driver waits for sockets in real time.
    void execute(asio::awaitable<void> corps) {
        CoroutineEssai essai(executeur(), std::move(corps));
        while (!essai.finie()) {
            const auto suivante = executePrets();
            if (essai.finie()) break;
            if (suivante == Auralin::Instant::max()) {
                io_.restart();
                if (io_.run_one() == 0) break;
            } else if (!arriveDuDehors()) {
                regle(suivante);
            }
        }
    }

    // Runs every handler ready at the current instant, those they make ready included, and gives the earliest
    // timer still pending (`Instant::max()` when there is none).
    Auralin::Instant executePrets() {
        auto& virtuel = Auralin::HorlogeContinue::virtuel;
        for (;;) {
            virtuel.prochaineEcheance.store(std::numeric_limits<std::int64_t>::max());
            // A probe at the start of time makes the reactor look at its timers now, fire those that are due
            // and report the next expiry through the clock's wait traits.
            bool sondee = false;
            sonde_.expires_at(Auralin::Instant::min());
            sonde_.async_wait([&sondee](std::error_code) { sondee = true; });
            io_.restart();
            while (!sondee)
                io_.run_one();
            for (io_.restart(); io_.poll() > 0; io_.restart()) {
            }
            // A timer armed for now by the handlers that ran fires a moment later: look again.
            const Auralin::Instant suivante(Auralin::Duree(virtuel.prochaineEcheance.load()));
            if (suivante > maintenant()) return suivante;
        }
    }

private:
    // Before time jumps, what is under way outside the context gets a short real while to come in: the kernel
    // may deliver a loopback send a little after it returned, and a reply from another thread comes in real
    // time. A margin against the kernel's pace, not a wait that any test relies on.
    bool arriveDuDehors() {
        if (dehors_ == Dehors::aucun) return false;
        constexpr auto repos = std::chrono::milliseconds(2);
        io_.restart();
        return io_.run_one_for(repos) > 0;
    }

    static void regle(Auralin::Instant instant) {
        Auralin::HorlogeContinue::virtuel.instant.store(instant.time_since_epoch().count());
    }

    // Declared first: the clock goes back to real time only once the context and its timers are gone.
    struct Bascule {
        Auralin::Instant debut{};
        bool faite = false;
        Bascule() {
            if (Auralin::HorlogeContinue::virtuel.active.load())
                throw std::logic_error("un seul temps virtuel à la fois");
        }
        void active() {
            auto& virtuel = Auralin::HorlogeContinue::virtuel;
            if (faite) return;
            debut = Auralin::HorlogeContinue::now();
            virtuel.instant.store(debut.time_since_epoch().count());
            virtuel.active.store(true);
            faite = true;
        }
        ~Bascule() {
            if (faite) Auralin::HorlogeContinue::virtuel.active.store(false);
        }
    } bascule_;
    Dehors dehors_;
    std::int64_t reveils_ = 0;
    asio::io_context io_;
    Auralin::Minuterie sonde_{io_};
};

} // namespace AuralinTests
