#pragma once
// SIGTERM and SIGINT, read in Qt's event loop. On Linux a signal set to "ignore" never reaches a signalfd, so
// `bloqueSignaux()` blocks them instead, in `main` before any thread exists: every thread inherits the mask,
// no thread is ever interrupted by them, and they wait in the process's queue for the signalfd. SIGPIPE is
// ignored (a write to a closed socket or pipe then fails with EPIPE instead of ending the process).
//
//     int main(int argc, char** argv) {
//         Auralin::bloqueSignaux();           // first: no thread exists yet
//         QApplication application(argc, argv);
//         Auralin::SignauxArret signaux([&](const char* nom) { arret.demandeArret(std::string("signal ") + nom, true); });

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Auralin {

void bloqueSignaux();

class SignauxArret {
public:
    // `surSignal` receives "SIGTERM" or "SIGINT", on the Qt thread. Made on the Qt thread, after
    // `bloqueSignaux()`; throws std::system_error when the signalfd cannot be made.
    explicit SignauxArret(std::function<void(const char* nom)> surSignal);
    ~SignauxArret();
    SignauxArret(const SignauxArret&) = delete;
    SignauxArret& operator=(const SignauxArret&) = delete;

private:
    void lis();

    std::function<void(const char*)> surSignal_;
    int descripteur_ = -1;
    std::unique_ptr<QSocketNotifier> notificateur_;
};

} // namespace Auralin
