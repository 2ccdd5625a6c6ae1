#pragma once
// The watch over the program's stop once SIGTERM or SIGINT has come. Each signal is handed to the main
// executor, where the orderly stop runs (`surSignal`); from the first one on, the guard asks the main thread
// to answer once a second. A main thread that answers keeps its orderly stop, with that stop's own bounds
// (ArretApplication), however long it takes; one about to wait by itself for a bounded time says so
// (`repondJusqua`) and counts as answering until the wait is over. One that, from `delaiSecours` after the
// first signal on, leaves a request unanswered for a whole period is held in a call that never returns (an X
// server whose answer never comes, a descriptor shortage) and will never end the program, nor read a later
// signal: `secours` ends it from the guard's own executor. The delay counts from the signal, not from the
// main thread's last answer: whoever sent the signal sees the end `delaiSecours` after it when the main
// thread stops answering in the stop's first seconds (an X server frozen before the signal). Time during
// which the whole process was stopped (SIGSTOP, a machine asleep) is no one's silence.
//
// Made, fed (`recu`) and run on the guard's executor, a thread of its own in the program, which nothing the
// main thread does can hold. The closures it posts to the main executor hold only a shared part, so that one
// that runs late finds the guard gone; the guard is destroyed on the main thread once its executor has
// stopped.

#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Auralin {

class GardeArret {
public:
    // From the first signal, how long before a main thread that does not answer counts as held.
    static constexpr Duree delaiSecours = std::chrono::seconds(5);
    // How often a main thread that answers is asked again.
    static constexpr Duree periodeReponse = std::chrono::seconds(1);

    struct Actions {
        // On the main executor: "SIGTERM" or "SIGINT", for the program's stop.
        std::function<void(const char* nom)> surSignal;
        // On the guard's executor: after signal `nom`, the main thread has not answered for `silence`. Ends
        // the process.
        std::function<void(const char* nom, Duree silence)> secours;
    };

    // `delai`: `delaiSecours` in the program.
    GardeArret(asio::any_io_executor garde, asio::any_io_executor principal, Actions actions,
               Duree delai = delaiSecours);
    ~GardeArret();
    GardeArret(const GardeArret&) = delete;
    GardeArret& operator=(const GardeArret&) = delete;

    // On the guard's executor: signal `nom` came.
    void recu(const char* nom);

    // On the main thread: it counts as answering until `fin`. Before a wait that ends by itself by `fin` (the
    // sender library's last work, once the event loop is over), and with the instant it ended once over.
    void repondJusqua(Instant fin) noexcept;

private:
    struct Partage;
    static asio::awaitable<void> surveille(std::shared_ptr<Partage> partage, const char* nom, Instant signal);

    asio::any_io_executor garde_;
    std::shared_ptr<Partage> partage_;
    std::optional<Tache<void>> surveillance_;
};

} // namespace Auralin
