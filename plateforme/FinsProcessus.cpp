#include "plateforme/FinsProcessus.hpp"

#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

namespace AuralinPlateforme {

struct FinsProcessus::Partage : std::enable_shared_from_this<Partage> {
    asio::any_io_executor executeur;
    SurFin surFin;

    std::mutex garde;
    // Under `garde`: the processes watched whose end is not told yet, and whether the owner is gone.
    std::set<std::int32_t> surveilles;
    bool fini = false;

    // On the executor.
    std::map<std::int32_t, asio::posix::stream_descriptor> descripteurs;

    void attends(std::int32_t pid, int descripteur) {
        auto& attente = descripteurs.try_emplace(pid, executeur, descripteur).first->second;
        attente.async_wait(asio::posix::stream_descriptor::wait_read,
                           [faible = weak_from_this(), pid](const std::error_code& erreur) {
                               const auto partage = faible.lock();
                               if (erreur || !partage) return;
                               partage->descripteurs.erase(pid);
                               {
                                   std::lock_guard verrou(partage->garde);
                                   partage->surveilles.erase(pid);
                                   if (partage->fini) return;
                               }
                               partage->surFin(pid);
                           });
    }
};

FinsProcessus::FinsProcessus(asio::any_io_executor executeur, SurFin surFin) : partage_(std::make_shared<Partage>()) {
    partage_->executeur = std::move(executeur);
    partage_->surFin = std::move(surFin);
}

FinsProcessus::~FinsProcessus() {
    {
        std::lock_guard verrou(partage_->garde);
        partage_->fini = true;
    }
    // The descriptors are closed where they are awaited.
    asio::post(partage_->executeur, [partage = partage_] { partage->descripteurs.clear(); });
}

bool FinsProcessus::surveille(std::int32_t pid) {
    {
        std::lock_guard verrou(partage_->garde);
        if (partage_->surveilles.contains(pid)) return true;
    }
    // Through syscall: glibc 2.36 declares pidfd_open without C linkage for C++.
    const auto descripteur = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descripteur < 0) return false;
    {
        std::lock_guard verrou(partage_->garde);
        if (!partage_->surveilles.insert(pid).second) {
            ::close(descripteur);
            return true;
        }
    }
    asio::post(partage_->executeur, [partage = partage_, pid, descripteur] { partage->attends(pid, descripteur); });
    return true;
}

} // namespace AuralinPlateforme
