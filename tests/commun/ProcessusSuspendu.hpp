#pragma once
// Another process stopped by SIGSTOP, and known to be stopped. The kernel stops each thread only as that
// thread next runs: on a busy machine, a signal sent right after SIGSTOP was read by a thread not stopped
// yet, so signals or clicks meant to wait together while the process is stopped came one by one. A test sends
// them once every thread shows it is stopped.

#include "tests/commun/AttendsQue.hpp"

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace AuralinTests {

// Whether every thread of process `pid` is stopped by a signal (state T in its stat line, after the name).
inline bool toutSesFilsArretes(pid_t pid) {
    std::error_code erreur;
    std::filesystem::directory_iterator fils("/proc/" + std::to_string(pid) + "/task", erreur);
    if (erreur) return false;
    bool aucun = true;
    for (const auto& fil : fils) {
        std::string ligne;
        std::getline(std::ifstream(fil.path() / "stat"), ligne);
        const auto nom = ligne.rfind(')');
        // A thread that ended meanwhile has nothing to stop.
        if (nom == std::string::npos || nom + 2 >= ligne.size()) continue;
        if (ligne[nom + 2] != 'T') return false;
        aucun = false;
    }
    return !aucun;
}

// Sends SIGSTOP to `pid` and waits until all its threads are stopped; false if they are not within `delai`.
inline bool suspends(pid_t pid, std::chrono::seconds delai = std::chrono::seconds(30)) {
    ::kill(pid, SIGSTOP);
    return attendsQue([pid] { return toutSesFilsArretes(pid); }, delai);
}

} // namespace AuralinTests
