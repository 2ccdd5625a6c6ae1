#pragma once
// Tells when processes end, without looking again and again: each watched process is held by a pidfd, which
// becomes readable once the process has ended, awaited on an executor of the owner's.
//
// `surveille` may be called from any thread; each end is told once, on the executor. A process watched again
// after its end was told is a new watch (its pid may have been given to a new process).

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace AuralinPlateforme {

class FinsProcessus final {
public:
    using SurFin = std::function<void(std::int32_t pid)>;

    FinsProcessus(asio::any_io_executor executeur, SurFin surFin);
    // Nothing is told once it has begun.
    ~FinsProcessus();
    FinsProcessus(const FinsProcessus&) = delete;
    FinsProcessus& operator=(const FinsProcessus&) = delete;

    // Watches `pid` until its end (once, however often asked); false when it cannot be watched here: it has
    // already been reaped, is not ours to see, or the kernel has no pidfds.
    bool surveille(std::int32_t pid);

private:
    struct Partage;
    std::shared_ptr<Partage> partage_;
};

} // namespace AuralinPlateforme
