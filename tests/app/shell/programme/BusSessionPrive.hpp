#pragma once
// A session bus of the test's own (dbus-daemon on a socket in a temporary folder), stopped by its pid: the
// program's single instance and its second launch meet there, as on a desktop.

#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/Processus.hpp"

#include <signal.h>

#include <sstream>
#include <string>

namespace AuralinTests {

class BusSessionPrive {
public:
    BusSessionPrive()
        : demon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                  "--address=unix:path=" + socket().string()}) {
        adresse_ = demon_.ligne();
        if (adresse_.empty()) throw std::runtime_error("dbus-daemon ne démarre pas");
    }

    const std::string& adresse() const noexcept { return adresse_; }
    // Where it listens, and the daemon's pid, for a test that freezes it.
    std::filesystem::path socket() const { return dossier_.chemin() / "bus"; }
    pid_t pid() const noexcept { return demon_.pid(); }

private:
    DossierTemporaire dossier_;
    Processus demon_;
    std::string adresse_;
};

} // namespace AuralinTests
