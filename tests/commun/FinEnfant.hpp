#pragma once
// The end of a program a test started.

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

namespace AuralinTests {

// The exit status of child `pid` (128 + the signal for a signal's death) once it has ended, waiting `delai`
// at most in real time; none when it still runs then.
inline std::optional<int> attendsFinDe(pid_t pid, std::chrono::seconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    for (;;) {
        int statut = 0;
        if (::waitpid(pid, &statut, WNOHANG) == pid)
            return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace AuralinTests
