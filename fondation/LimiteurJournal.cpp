/*
 * Counts the events refused a log record until someone reports them. The count, the last record's
 * time and the pending closing task share one mutex. Whichever reports first (next record, closing
 * task or destructor) swaps the count for zero under the lock, so no omission is told twice.
 */
#include "fondation/LimiteurJournal.hpp"

#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"

#include <mutex>
#include <utility>

namespace Auralin {

struct LimiteurJournal::Partage {
    Partage(Duree intervalle, asio::any_io_executor executeur, Bilan bilan)
        : intervalle(intervalle), executeur(std::move(executeur)), bilan(std::move(bilan)) {}

    const Duree intervalle;
    const asio::any_io_executor executeur;
    const Bilan bilan;
    std::mutex verrou;
    std::optional<Instant> dernier;
    std::int64_t omis = 0;
    // Waits for the end of the interval in which events are being left out; at most one at a time.
    std::optional<Tache<void>> cloture;

    // The interval of the last record is over: what it left out, if no record took it first, is said now.
    static asio::awaitable<void> clos(std::weak_ptr<Partage> faible, Instant fin) {
        if (!co_await dorsJusqua(fin)) co_return;
        // The waiting task holds only a weak reference, so it does not keep the state alive once
        // the limiter is gone.
        const auto partage = faible.lock();
        if (!partage) co_return;
        std::int64_t omis = 0;
        {
            std::lock_guard verrou(partage->verrou);
            // Emptied so that a later refusal can start a new task; dropping the handle does not
            // stop this one.
            partage->cloture.reset();
            omis = std::exchange(partage->omis, 0);
        }
        // Outside the lock, since a callback that reached `autorise` would block on the same
        // mutex.
        if (omis > 0) partage->bilan(omis);
    }
};

LimiteurJournal::LimiteurJournal(Duree intervalle, asio::any_io_executor executeur, Bilan bilan)
    : partage_(std::make_shared<Partage>(intervalle, std::move(executeur), std::move(bilan))) {}

LimiteurJournal::~LimiteurJournal() {
    // Null after a move: the new owner does the reporting.
    if (!partage_) return;
    std::int64_t omis = 0;
    std::optional<Tache<void>> cloture;
    {
        std::lock_guard verrou(partage_->verrou);
        omis = std::exchange(partage_->omis, 0);
        cloture = std::exchange(partage_->cloture, std::nullopt);
    }
    if (cloture) cloture->annule();
    if (omis > 0) partage_->bilan(omis);
}

std::optional<std::int64_t> LimiteurJournal::autorise(Instant a) {
    auto& partage = *partage_;
    std::lock_guard verrou(partage.verrou);
    // Refusals leave `dernier` unchanged. With a 10 s interval and a record at 0, events at 3 and
    // 7 are refused; one at 10 passes and returns 2, unless the closing task took them first.
    if (partage.dernier && a - *partage.dernier < partage.intervalle) {
        ++partage.omis;
        if (!partage.cloture)
            partage.cloture = lance(partage.executeur, Partage::clos(partage_, *partage.dernier + partage.intervalle));
        return std::nullopt;
    }
    partage.dernier = a;
    return std::exchange(partage.omis, 0);
}

std::string LimiteurJournal::suffixe(std::int64_t omis) {
    return omis == 0 ? std::string() : " (" + texteOmis(omis) + ")";
}

std::string LimiteurJournal::texteOmis(std::int64_t omis) {
    return texteEntier(omis) + " précédente(s) non journalisée(s)";
}

} // namespace Auralin
