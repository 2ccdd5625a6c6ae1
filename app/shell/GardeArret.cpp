#include "app/shell/GardeArret.hpp"

#include "fondation/Sommeil.hpp"
#include "fondation/VoieRetour.hpp"

#include <algorithm>
#include <atomic>

namespace Auralin {

struct GardeArret::Partage : std::enable_shared_from_this<Partage> {
    Partage(const asio::any_io_executor& principal, Actions actions, Duree delai)
        : principal(principal), actions(std::move(actions)), delai(delai) {}

    const VoieRetour principal;
    // `surSignal` only on the main thread, which empties it when the guard goes; `secours` only on the
    // guard's.
    Actions actions;
    const Duree delai;
    // When the main thread last ran what was asked of it, or until when it counts as answering, on the
    // clock's count. Written by the main thread alone.
    std::atomic<Duree::rep> reponse{Duree::min().count()};

    void repond(Instant jusqua) { reponse.store(jusqua.time_since_epoch().count()); }

    // Asks the main thread to hand it signal `nom`, or with none only to answer.
    void demande(const char* nom) {
        principal.poste([soi = shared_from_this(), nom] {
            if (nom != nullptr && soi->actions.surSignal) soi->actions.surSignal(nom);
            soi->repond(HorlogeContinue::now());
        });
    }

    Instant derniereReponse() const { return Instant(Duree(reponse.load())); }
    bool reponduDepuis(Instant demande) const { return derniereReponse() >= demande; }
};

GardeArret::GardeArret(asio::any_io_executor garde, asio::any_io_executor principal, Actions actions,
                       Duree delai)
    : garde_(std::move(garde)),
      partage_(std::make_shared<Partage>(principal, std::move(actions), delai)) {}

GardeArret::~GardeArret() {
    if (surveillance_) surveillance_->annule();
    partage_->actions.surSignal = nullptr;
}

void GardeArret::repondJusqua(Instant fin) noexcept {
    partage_->repond(fin);
}

void GardeArret::recu(const char* nom) {
    const Instant maintenant = HorlogeContinue::now();
    partage_->demande(nom);
    if (!surveillance_) surveillance_ = lance(garde_, surveille(partage_, nom, maintenant));
}

asio::awaitable<void> GardeArret::surveille(std::shared_ptr<Partage> partage, const char* nom,
                                            Instant signal) {
    const Instant echeance = signal + partage->delai;
    // How long a request may stay unanswered, from the deadline on, for the main thread to count as held.
    const Duree seuil = std::min(periodeReponse, partage->delai);
    Instant demande = signal;
    // Since when the main thread's silence counts: the signal, or the process's last waking from a stop.
    Instant depuis = signal;
    for (;;) {
        const Instant reveil =
            std::min(HorlogeContinue::now() + periodeReponse, std::max(echeance, demande + seuil));
        const bool dormi = co_await dorsJusqua(reveil);
        if (!dormi) co_return;
        const Instant maintenant = HorlogeContinue::now();
        // A guard that wakes a period late was stopped with the whole process (SIGSTOP, a machine asleep):
        // the main thread was too, and gets a new request rather than the blame.
        const bool fige = maintenant - reveil >= periodeReponse;
        if (fige) depuis = maintenant;
        if (fige || partage->reponduDepuis(demande)) {
            demande = maintenant;
            partage->demande(nullptr);
        } else if (maintenant >= echeance && maintenant - demande >= seuil) {
            partage->actions.secours(nom, maintenant - std::max(depuis, partage->derniereReponse()));
            co_return;
        }
    }
}

} // namespace Auralin
