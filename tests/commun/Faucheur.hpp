#pragma once
// Whatever a test starts goes when the test's process goes, however it goes (its own exit, an abort, a
// crash, ctest's SIGKILL at a timeout). Every test program marks its descendants before anything else:
// AURALIN_GARDE, a value of its own in its environment, which every process it starts inherits, and which
// the peer scripts write into their folders. The first time a test starts something, the reaper
// (outils/faucheur.sh) starts beside it, reading a pipe whose write end this process alone holds: the pipe
// ends with the process, and the reaper then stops every process and every peer folder that carries the
// mark. A test that ends well has stopped them itself, and the reaper finds nothing. The helpers that start
// processes and peers (Processus, executeShell, the peers' fixtures) ask for the reaper first; a test that
// starts one another way asks for it itself.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace AuralinTests {

namespace detail {
// The process that marked its descendants: a copy forked from it (a death test) keeps its parent's mark,
// and its parent's reaper sees to what it starts.
inline pid_t marqueur = 0;
} // namespace detail

// At the start of a test program, before any thread: the mark of this process's descendants.
inline void marqueLaDescendance() {
    detail::marqueur = ::getpid();
    timespec depuisLeDemarrage{};
    ::clock_gettime(CLOCK_BOOTTIME, &depuisLeDemarrage);
    const auto marque = std::to_string(detail::marqueur) + "-" + std::to_string(depuisLeDemarrage.tv_sec) +
                        "." + std::to_string(depuisLeDemarrage.tv_nsec);
    ::setenv("AURALIN_GARDE", marque.c_str(), 1);
}

// Before a test starts a process or a peer: the reaper of this process, started once.
inline void assureLeFaucheur() {
    if (detail::marqueur != ::getpid()) return;
    static std::mutex garde;
    static bool lance = false;
    const std::lock_guard verrou(garde);
    if (lance) return;
    // Close-on-exec on both ends: no process the test starts holds the write end, whose closing must tell the
    // end of this one alone.
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0) {
        std::perror("faucheur : tube impossible");
        return;
    }
    const char* racine = std::getenv("AURALIN_RACINE");
    std::vector<std::string> arguments{"setsid",
                                       "-f",
                                       "env",
                                       "-u",
                                       "AURALIN_GARDE",
                                       "bash",
                                       std::string(racine ? racine : ".") + "/outils/faucheur.sh",
                                       std::getenv("AURALIN_GARDE")};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // setsid -f: a session of its own, and a parent that exits at once, so that neither a process-group
    // signal nor ctest's kill of the test's process tree reaches the reaper. Its standard error stays the
    // test's, where it says what it had to stop.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int erreur = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(tube[0]);
    if (erreur != 0) {
        ::close(tube[1]);
        std::fprintf(stderr, "faucheur : setsid ne se lance pas (erreur %d)\n", erreur);
        return;
    }
    ::waitpid(pid, nullptr, 0);
    // The write end stays open until the process ends, on purpose.
    lance = true;
}

} // namespace AuralinTests
