#include "app/shell/GardeArret.hpp"

#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <atomic>

namespace Auralin {

struct GardeArret::Partage : std::enable_shared_from_this<Partage> {
    Partage(asio::any_io_executor principal, Actions actions, Duree delai)
        : principal(std::move(principal)), actions(std::move(actions)), delai(delai) {}

    const asio::any_io_executor principal;
    // `surSignal` only on the main thread, which empties it when the guard goes; `secours` only on the
    // guard's.
    Actions actions;
    const Duree delai;
    // When the main thread last ran what was asked of it, on the clock's count.
    std::atomic<Duree::rep> reponse{Duree::min().count()};

    // Asks the main thread to hand it signal `nom`, or with none only to answer.
    void demande(const char* nom) {
        asio::post(principal, [soi = shared_from_this(), nom] {
            if (nom != nullptr && soi->actions.surSignal) soi->actions.surSignal(nom);
            soi->reponse.store(HorlogeContinue::now().time_since_epoch().count());
        });
    }

    bool reponduDepuis(Instant demande) const { return reponse.load() >= demande.time_since_epoch().count(); }
};

GardeArret::GardeArret(asio::any_io_executor garde, asio::any_io_executor principal, Actions actions,
                       Duree delai)
    : garde_(std::move(garde)),
      partage_(std::make_shared<Partage>(std::move(principal), std::move(actions), delai)) {}

GardeArret::~GardeArret() {
    if (surveillance_) surveillance_->annule();
    partage_->actions.surSignal = nullptr;
}

void GardeArret::recu(const char* nom) {
    const Instant maintenant = HorlogeContinue::now();
    partage_->demande(nom);
    if (!surveillance_) surveillance_ = lance(garde_, surveille(partage_, nom, maintenant));
}

asio::awaitable<void> GardeArret::surveille(std::shared_ptr<Partage> partage, const char* nom,
                                            Instant demande) {
    for (;;) {
        const Instant reveil = std::min(HorlogeContinue::now() + periodeReponse, demande + partage->delai);
        const bool dormi = co_await dorsJusqua(reveil);
        if (!dormi) co_return;
        const Instant maintenant = HorlogeContinue::now();
        // A guard that wakes a period late was stopped with the whole process (SIGSTOP, a machine asleep): the
        // main thread was too, and gets a new request rather than the blame.
        if (partage->reponduDepuis(demande) || maintenant - reveil >= periodeReponse) {
            demande = maintenant;
            partage->demande(nullptr);
        } else if (maintenant >= demande + partage->delai) {
            partage->actions.secours(nom, maintenant - demande);
            co_return;
        }
    }
}

} // namespace Auralin
