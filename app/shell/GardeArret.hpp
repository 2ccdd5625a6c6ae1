#pragma once
// The watch over the program's stop once SIGTERM or SIGINT has come. Each signal is handed to the main
// executor, where the orderly stop runs (`surSignal`); from the first one on, the guard asks the main thread
// to answer once a second. A main thread that answers keeps its orderly stop, with that stop's own bounds
// (ArretApplication), however long it takes. One that leaves a request unanswered for `delaiSecours` is held
// in a call that never returns (an X server whose answer never comes, a descriptor shortage) and will never
// end the program, nor read a later signal: `secours` ends it from the guard's own executor. Time during which
// the whole process was stopped (SIGSTOP, a machine asleep) is no one's silence.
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
    // How long a request may stay unanswered before the main thread counts as held.
    static constexpr Duree delaiSecours = std::chrono::seconds(5);
    // How often a main thread that answers is asked again.
    static constexpr Duree periodeReponse = std::chrono::seconds(1);

    struct Actions {
        // On the main executor: "SIGTERM" or "SIGINT", for the program's stop.
        std::function<void(const char* nom)> surSignal;
        // On the guard's executor: the main thread has left a request unanswered for `silence` since signal
        // `nom` came. Ends the process.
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

private:
    struct Partage;
    static asio::awaitable<void> surveille(std::shared_ptr<Partage> partage, const char* nom,
                                           Instant demande);

    asio::any_io_executor garde_;
    std::shared_ptr<Partage> partage_;
    std::optional<Tache<void>> surveillance_;
};

} // namespace Auralin
