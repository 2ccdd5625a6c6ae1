#pragma once
// The program's one stop path: quitting from the menu, and SIGTERM or SIGINT (a logout arrives as SIGTERM),
// all come to `demandeArret`. The first request starts one orderly stop (speakers first, then the capture,
// through the state); later requests are only logged. A signal 60 s or more after the first signal ends the
// process at once with status 1, as after a crash; one sooner only says so. And however it started, a stop
// that has not ended within `borneArret` ends the process the same way, with a line saying so: a Quit can
// never hang the program.
//
// Lives on the main executor; every line goes to the application log.

#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Auralin {

class ArretApplication {
public:
    // A second signal this long after the first forces the exit.
    static constexpr Duree limiteSignaux = std::chrono::seconds(60);
    // The whole orderly stop, past the state's own bound of its wait (15 s).
    static constexpr Duree borneArret = std::chrono::seconds(30);

    struct Actions {
        std::function<void(std::string_view)> journal;
        // The state's ordered stop; empty when the sender could not start and there is no state.
        std::function<asio::awaitable<void>()> arreteEtat;
        // Ends the event loop once the stop is over (the process then exits with status 0).
        std::function<void()> termine;
        // Ends the process at once with status 1 (`_exit(1)` in the program).
        std::function<void()> sortieForcee;
    };

    ArretApplication(asio::any_io_executor executeur, Actions actions);
    ~ArretApplication();
    ArretApplication(const ArretApplication&) = delete;
    ArretApplication& operator=(const ArretApplication&) = delete;

    // `raison`: "Quitter", or "signal SIGTERM" / "signal SIGINT".
    void demandeArret(std::string_view raison, bool parSignal);

    bool arretCommence() const noexcept { return debutArret_.has_value(); }
    // The orderly stop has ended: the program may terminate.
    bool peutTerminer() const noexcept { return peutTerminer_; }

private:
    asio::awaitable<void> arrete();
    asio::awaitable<void> borne();
    // Writes `ligne` and ends the process (the action does not return).
    void sortieForcee(const std::string& ligne);

    asio::any_io_executor executeur_;
    Actions actions_;
    std::optional<Instant> debutArret_;
    std::optional<Instant> premierSignal_;
    bool peutTerminer_ = false;
    std::optional<Tache<void>> arret_;
    std::optional<Tache<void>> borne_;
};

} // namespace Auralin
