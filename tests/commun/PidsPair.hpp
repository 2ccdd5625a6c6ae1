#pragma once
// The peer scripts record each daemon they start in their folder's "pids" file, one "pid name" line each:
// how a test finds the process it freezes, kills or watches.

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace AuralinTests {

// The pid of the daemon `nom` that the peer of `dossier` started; 0 when it started none.
inline pid_t pidDuPair(const std::string& dossier, const std::string& nom) {
    std::ifstream pids(dossier + "/pids");
    pid_t pid = 0;
    for (std::string vu; pids >> pid >> vu;)
        if (vu == nom) return pid;
    return 0;
}

// A process the test froze (SIGSTOP), woken however the test ends, so that its own stop is not held.
struct ReveilALaFin {
    pid_t pid;
    ~ReveilALaFin() { ::kill(pid, SIGCONT); }
};

} // namespace AuralinTests
