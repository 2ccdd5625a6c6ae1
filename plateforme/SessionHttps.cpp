/*
 * Downloads a body over HTTPS for a coroutine while the blocking request runs on a thread of its
 * own. `telecharge` starts the thread, then waits on a `reprise` that the finished request or a
 * timer-driven watch resumes. Both sides share a `Transfert`: the request stamps the time of its
 * last bytes, and the coroutine sets the flag that stops it. The threads stay in `transferts_`,
 * under `garde_`, until they are joined at a later download or at destruction.
 */
#include "plateforme/SessionHttps.hpp"

#include "fondation/PartageHorsDeSonFil.hpp"
#include "fondation/RepriseUnique.hpp"
#include "plateforme/RequeteHttps.hpp"

#include <asio/this_coro.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace AuralinPlateforme {

namespace {

using Octets = std::vector<std::uint8_t>;
using Issue = std::optional<Octets>;

// A plain tick count, so that an atomic integer can carry the time from the transfer's thread to
// the watch.
std::int64_t maintenant() { return Auralin::HorlogeContinue::now().time_since_epoch().count(); }

} // namespace

struct SessionHttps::Transfert {
    std::atomic<bool> abandonne{false};
    std::atomic<bool> fini{false};
    // When bytes last came, on the continuous clock.
    std::atomic<std::int64_t> derniereActivite{maintenant()};
    std::shared_ptr<Auralin::RepriseUnique<Issue>> reprise = std::make_shared<Auralin::RepriseUnique<Issue>>();

    // On the transfer's thread.
    Issue execute(const std::string& url, const Reglages& reglages) {
        OptionsRequeteHttps options;
        options.tailleMaximale = reglages.tailleMaximale;
        options.redirectionsMaximales = reglages.redirectionsMaximales;
        options.autoriteDeTest = reglages.autoriteDeTest;
        options.abandonne = [this] { return abandonne.load(); };
        options.surDonnees = [this] { derniereActivite.store(maintenant()); };
        // Only the body is kept: the caller gets none, whatever the failure was.
        return requeteHttps(url, options).corps;
    }
};

std::shared_ptr<SessionHttps> SessionHttps::ouvre(Reglages reglages) {
    return Auralin::partageHorsDeSonFil(new SessionHttps(std::move(reglages)), &SessionHttps::surSonFil);
}

SessionHttps::SessionHttps(Reglages reglages) : reglages_(std::move(reglages)) {}

SessionHttps::~SessionHttps() {
    std::lock_guard verrou(garde_);
    for (auto& [transfert, fil] : transferts_) {
        // The flag comes before the join, which would otherwise last until the request ended by
        // itself.
        transfert->abandonne.store(true);
        fil.join();
    }
}

// A thread cannot join itself, so the destructor must not run on a transfer's thread; this tells
// whether the caller is on one.
bool SessionHttps::surSonFil() {
    std::lock_guard verrou(garde_);
    return std::any_of(transferts_.begin(), transferts_.end(),
                       [](const auto& paire) { return paire.second.get_id() == std::this_thread::get_id(); });
}

void SessionHttps::rangeLesFinis() {
    std::lock_guard verrou(garde_);
    std::erase_if(transferts_, [](auto& paire) {
        if (!paire.first->fini.load()) return false;
        // Joined before it is erased, because destroying a joinable std::thread ends the program.
        paire.second.join();
        return true;
    });
}

asio::awaitable<std::optional<std::vector<std::uint8_t>>> SessionHttps::telecharge(std::string url) {
    rangeLesFinis();
    auto executeur = co_await asio::this_coro::executor;
    auto transfert = std::make_shared<Transfert>();
    {
        std::lock_guard verrou(garde_);
        transferts_.emplace_back(transfert, std::thread([transfert, url, reglages = reglages_] {
                                     transfert->reprise->reprend(transfert->execute(url, reglages));
                                     transfert->fini.store(true);
                                 }));
    }
    // The watch: the transfer is given up when no byte came for `delaiSansDonnees`, or at `delaiTotal`.
    const auto fin = Auralin::HorlogeContinue::now() + reglages_.delaiTotal;
    const auto sansDonnees = reglages_.delaiSansDonnees;
    auto minuterie = std::make_shared<Auralin::Minuterie>(executeur);
    struct Guet {
        std::shared_ptr<Transfert> transfert;
        std::shared_ptr<Auralin::Minuterie> minuterie;
        Auralin::Instant fin;
        Auralin::Duree sansDonnees;
        void operator()(std::error_code erreur) const {
            if (erreur) return;
            const auto activite = Auralin::Instant(Auralin::Duree(transfert->derniereActivite.load()));
            // With 20 s allowed without data and 60 s in total, a wait that ends at 20 s and finds
            // bytes received at 15 s is set again for 35 s; bytes at 50 s give 60 s, not 70 s.
            const auto echeance = std::min(fin, activite + sansDonnees);
            if (Auralin::HorlogeContinue::now() >= echeance) {
                transfert->reprise->reprend(std::nullopt);
                return;
            }
            minuterie->expires_at(echeance);
            minuterie->async_wait(*this);
        }
    };
    Guet guet{transfert, minuterie, fin, sansDonnees};
    guet(std::error_code());
    auto issue = co_await transfert->reprise->attends(std::nullopt);
    // When the watch gave up, this stops the request still running; its thread is not waited for
    // here.
    transfert->abandonne.store(true);
    minuterie->cancel();
    co_return issue;
}

} // namespace AuralinPlateforme
