#pragma once
// SIGTERM and SIGINT, read on a thread of their own from the launch's first instant. On Linux a signal set to
// "ignore" never reaches a signalfd, so `bloqueSignaux()` blocks them instead, in `main` before any thread
// exists: every thread inherits the mask, no thread is ever interrupted by them, and they wait in the
// process's queue until the reading thread takes them, whatever the main thread is doing. SIGPIPE is ignored
// (a write to a closed socket or pipe then fails with EPIPE instead of ending the process).
//
// Until the program exists, a signal ends the launch at once, from the reading thread: the main thread may be
// waiting for an X server or a session bus that never answers (XOpenDisplay, the bus's handshake), and what
// the launch has made by then (those connections, a bus name) goes with the process. It says so on the
// terminal and exits with status 1. Just before the launch makes what would outlive it (its log), it takes a
// `Sursis`: a signal then waits, and goes to the program once it is handed them (`confie`). From then on
// each one goes to the program's stop on the main executor, under the stop's guard (GardeArret), which ends
// the process itself when the main thread is held.
//
//     int main(int argc, char** argv) {
//         Auralin::bloqueSignaux();           // first: no thread exists yet
//         Auralin::SignauxArret signaux;      // before Qt, to outlive its teardown
//         QApplication application(argc, argv);
//         ...
//         auto sursis = signaux.sursis();     // a signal now waits for the program
//         journal.emplace();
//         Auralin::Application programme(*journal, ...);
//         signaux.confie(std::move(sursis), principal.executeur(), Auralin::GardeArret::Actions{
//             [&](const char* nom) { programme.demandeArret(std::string("signal ") + nom, true); },
//             [&](const char* nom, Auralin::Duree silence) { Auralin::secoursArret(*journal, ...); }});

#include "app/shell/GardeArret.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Auralin {

void bloqueSignaux();

class SignauxArret {
public:
    // Holds back the launch's end while the program is made; handed to `confie`.
    using Sursis = std::unique_lock<std::mutex>;

    // Made on the main thread, after `bloqueSignaux()`. When the signalfd or its thread cannot be made, the
    // signals stay blocked and wait unread (Quit still stops the program), and `refus` says why.
    SignauxArret();
    // On the main thread: the reading thread stops, and a signal that comes later waits unread.
    ~SignauxArret();
    SignauxArret(const SignauxArret&) = delete;
    SignauxArret& operator=(const SignauxArret&) = delete;

    // "signaux : lecture impossible (" + the system's words + ")"; none when the signals are read.
    const std::optional<std::string>& refus() const noexcept { return refus_; }

    // On the main thread, before the launch makes what would outlive it: from then on a signal waits for
    // `confie` instead of ending the launch halfway.
    [[nodiscard]] Sursis sursis();

    // On the main thread, once the program exists, with the `sursis` taken before: every signal from now on,
    // and one that waited, goes to the program's stop. `delaiSecours`: the guard's,
    // `GardeArret::delaiSecours` in the program.
    void confie(Sursis sursis, asio::any_io_executor principal, GardeArret::Actions actions,
                Duree delaiSecours = GardeArret::delaiSecours);

    // On the main thread, once the program has the signals: their guard counts the main thread as answering
    // until `fin` (GardeArret::repondJusqua).
    void repondJusqua(Instant fin) noexcept;

private:
    // On the reading thread.
    void recu(const char* nom);

    asio::io_context contexte_;
    // Held by the reading thread while it hands a signal on, and by the main thread from its `sursis` to
    // `confie`.
    std::mutex passage_;
    std::optional<GardeArret> garde_;
    std::optional<Tache<void>> lecture_;
    std::thread fil_;
    std::optional<std::string> refus_;
};

} // namespace Auralin
