#include "plateforme/FinsProcessus.hpp"

#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <unistd.h>

#include <map>
#include <mutex>

namespace AuralinPlateforme {

struct FinsProcessus::Partage : std::enable_shared_from_this<Partage> {
    asio::any_io_executor executeur;
    SurFin surFin;

    std::mutex garde;
    // Under `garde`: each process watched whose end is not told yet, by its watch's number, and whether the
    // owner is gone. A pid forgotten, then watched again, is a new number: the old watch's late end is not
    // taken for the new one's.
    std::map<std::int32_t, std::uint64_t> surveilles;
    std::uint64_t derniere = 0;
    bool fini = false;

    // On the executor, by watch.
    std::map<std::uint64_t, asio::posix::stream_descriptor> descripteurs;

    // A watch forgotten (or an owner gone) before it got here only closes its pidfd.
    void attends(std::uint64_t numero, std::int32_t pid, int descripteur) {
        {
            std::lock_guard verrou(garde);
            const auto surveille = surveilles.find(pid);
            if (fini || surveille == surveilles.end() || surveille->second != numero) {
                ::close(descripteur);
                return;
            }
        }
        auto& attente = descripteurs.try_emplace(numero, executeur, descripteur).first->second;
        attente.async_wait(asio::posix::stream_descriptor::wait_read,
                           [faible = weak_from_this(), numero, pid](const std::error_code& erreur) {
                               const auto partage = faible.lock();
                               if (erreur || !partage) return;
                               partage->descripteurs.erase(numero);
                               {
                                   std::lock_guard verrou(partage->garde);
                                   const auto surveille = partage->surveilles.find(pid);
                                   if (surveille == partage->surveilles.end() || surveille->second != numero)
                                       return;
                                   partage->surveilles.erase(surveille);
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

void FinsProcessus::surveille(ProcessusTenu processus) {
    if (!processus) return;
    const auto pid = processus.pid();
    std::uint64_t numero = 0;
    {
        std::lock_guard verrou(partage_->garde);
        numero = ++partage_->derniere;
        if (!partage_->surveilles.try_emplace(pid, numero).second) return;
    }
    asio::post(partage_->executeur, [partage = partage_, numero, pid, descripteur = processus.libere()] {
        partage->attends(numero, pid, descripteur);
    });
}

void FinsProcessus::oublie(std::int32_t pid) {
    std::uint64_t numero = 0;
    {
        std::lock_guard verrou(partage_->garde);
        const auto surveille = partage_->surveilles.find(pid);
        if (surveille == partage_->surveilles.end()) return;
        numero = surveille->second;
        partage_->surveilles.erase(surveille);
    }
    asio::post(partage_->executeur, [partage = partage_, numero] { partage->descripteurs.erase(numero); });
}

} // namespace AuralinPlateforme
