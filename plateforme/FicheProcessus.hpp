#pragma once
// A process of this machine as /proc shows it: what tells it apart from a later process given the same pid,
// and what it runs. A pid goes to a new process once the old one has ended and been reaped, so a reading made
// in several steps is confirmed to be of one process before it is believed.

#include <cstdint>
#include <optional>
#include <string>

namespace AuralinPlateforme {

struct FicheProcessus {
    std::int32_t pid = 0;
    // When it started, in clock ticks after boot: a later process given the same pid started later.
    std::uint64_t debut = 0;
    // The name it runs under (its executable's, or the script's that an interpreter runs), cut at 15 bytes by
    // the kernel. Only the process itself can change it.
    std::string nom;
    // Its executable's file name, as libpulse declares it.
    std::string executable;

    friend bool operator==(const FicheProcessus&, const FicheProcessus&) = default;
};

// The file name of the executable that `pid` runs, an executable replaced while it runs (a package upgrade)
// included; empty when it cannot be read (gone, or not ours to see). One system call, no descriptor.
std::string executableDe(std::int32_t pid);

// Reads `pid`'s process; none when it has ended or is not ours to see. Without `pidfd` the start is read
// again after the rest and must not have changed; with the process's pidfd, the process must not have ended
// by the end of the reading (its pid goes to no other process before that).
std::optional<FicheProcessus> lisProcessus(std::int32_t pid, int pidfd = -1);

} // namespace AuralinPlateforme
