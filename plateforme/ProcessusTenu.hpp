#pragma once
// A process held by a pidfd. While the pidfd is open and says the process runs, its pid goes to no other
// process: what /proc shows under that pid is its own. So the pidfd is opened first, and the process is read
// and checked through it.

#include "plateforme/FicheProcessus.hpp"

#include <cstdint>
#include <optional>

namespace AuralinPlateforme {

class ProcessusTenu final {
public:
    explicit ProcessusTenu(std::int32_t pid);
    ~ProcessusTenu();
    ProcessusTenu(ProcessusTenu&& autre) noexcept;
    ProcessusTenu& operator=(ProcessusTenu&&) = delete;
    ProcessusTenu(const ProcessusTenu&) = delete;
    ProcessusTenu& operator=(const ProcessusTenu&) = delete;

    explicit operator bool() const noexcept { return descripteur_ >= 0; }
    std::int32_t pid() const noexcept { return pid_; }
    // Why no pidfd holds it (errno): ESRCH, no such process; EINVAL, not a process (a thread, say); ENOSYS, a
    // kernel or a sandbox without pidfds; EMFILE or ENFILE, no descriptor left.
    int erreur() const noexcept { return erreur_; }

    // Its reading, confirmed by the pidfd to be its own; none once it has ended, or when not held.
    std::optional<FicheProcessus> lis() const;
    // The pidfd, which the caller now owns and closes.
    int libere() noexcept;

private:
    std::int32_t pid_;
    int descripteur_ = -1;
    int erreur_ = 0;
};

} // namespace AuralinPlateforme
