#pragma once
// SIGTERM and SIGINT, read on a thread of their own and handed to the program's stop on the main executor,
// under the stop's guard (GardeArret), which ends the process itself when the main thread is held. On Linux a
// signal set to "ignore" never reaches a signalfd, so `bloqueSignaux()` blocks them instead, in `main` before
// any thread exists: every thread inherits the mask, no thread is ever interrupted by them, and they wait in
// the process's queue until the reading thread takes them, whatever the main thread is doing. SIGPIPE is
// ignored (a write to a closed socket or pipe then fails with EPIPE instead of ending the process).
//
//     int main(int argc, char** argv) {
//         Auralin::bloqueSignaux();           // first: no thread exists yet
//         std::optional<Auralin::SignauxArret> signaux;   // before Qt, to outlive its teardown
//         ...
//         signaux.emplace(principal.executeur(), Auralin::GardeArret::Actions{
//             [&](const char* nom) { programme->demandeArret(std::string("signal ") + nom, true); },
//             [&](const char* nom, Auralin::Duree silence) { Auralin::secoursArret(journal, ..., silence); }});

#include "app/shell/GardeArret.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>

#include <optional>
#include <thread>

namespace Auralin {

void bloqueSignaux();

class SignauxArret {
public:
    // Made on the main thread, after `bloqueSignaux()`; throws std::system_error when the signalfd or the
    // thread cannot be made. `delaiSecours`: the guard's, `GardeArret::delaiSecours` in the program.
    SignauxArret(asio::any_io_executor principal, GardeArret::Actions actions,
                 Duree delaiSecours = GardeArret::delaiSecours);
    // On the main thread: the reading thread stops, and a signal that comes later waits unread.
    ~SignauxArret();
    SignauxArret(const SignauxArret&) = delete;
    SignauxArret& operator=(const SignauxArret&) = delete;

private:
    asio::io_context contexte_;
    std::optional<GardeArret> garde_;
    std::optional<Tache<void>> lecture_;
    std::thread fil_;
};

} // namespace Auralin
