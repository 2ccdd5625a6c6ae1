/*
 * Owns a pidfd from construction until destruction, a move or `libere`, and reads the process
 * through it.
 */
#include "plateforme/ProcessusTenu.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace AuralinPlateforme {

ProcessusTenu::ProcessusTenu(std::int32_t pid) : pid_(pid) {
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage for C++.
    descripteur_ = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    // A zero or negative pid never reaches the kernel, so errno would be stale here.
    if (descripteur_ < 0) erreur_ = pid > 0 ? errno : ESRCH;
}

ProcessusTenu::~ProcessusTenu() {
    if (descripteur_ >= 0) ::close(descripteur_);
}

// The source is left with -1, so only one object closes the descriptor.
ProcessusTenu::ProcessusTenu(ProcessusTenu&& autre) noexcept
    : pid_(autre.pid_), descripteur_(std::exchange(autre.descripteur_, -1)), erreur_(autre.erreur_) {}

std::optional<FicheProcessus> ProcessusTenu::lis() const {
    if (descripteur_ < 0) return std::nullopt;
    return lisProcessus(pid_, descripteur_);
}

int ProcessusTenu::libere() noexcept {
    return std::exchange(descripteur_, -1);
}

} // namespace AuralinPlateforme
