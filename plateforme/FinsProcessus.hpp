#pragma once
// Tells when processes end, without looking again and again: each watched process is held by its pidfd, which
// becomes readable once the process has ended, awaited on an executor of the owner's.
//
// `surveille` and `oublie` may be called from any thread; each end is told once, on the executor, unless the
// process was forgotten first. A pid watched again after its end was told or after it was forgotten is a new
// watch (its pid may have been given to a new process).

#include "plateforme/ProcessusTenu.hpp"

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

    // Takes the process's pidfd and tells its end. A pid already watched keeps its watch.
    void surveille(ProcessusTenu processus);
    // Closes its pidfd: its end is not told.
    void oublie(std::int32_t pid);

private:
    struct Partage;
    std::shared_ptr<Partage> partage_;
};

} // namespace AuralinPlateforme
