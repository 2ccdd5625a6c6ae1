#include "fondation/BoucleAuBesoin.hpp"

#include "fondation/Sommeil.hpp"

#include <utility>

namespace Auralin {

struct BoucleAuBesoin::Etat {
    asio::any_io_executor executeur;
    Duree periode;
    std::function<bool()> aSurveiller;
    std::function<asio::awaitable<void>()> pas;
    // The instant the periods count from: the start, then the end of each run.
    Instant ancre;
    bool enCours = false;
    bool arretee = false;
    Tache<void> tache;
    SuiviContinu observation;

    // The first instant after now that is a whole number of periods after the anchor.
    Instant prochainPas() const {
        const auto maintenant = HorlogeContinue::now();
        if (maintenant < ancre) return ancre;
        return ancre + periode * ((maintenant - ancre) / periode + 1);
    }
};

BoucleAuBesoin::BoucleAuBesoin(asio::any_io_executor executeur, Duree periode, std::function<bool()> aSurveiller,
                               std::function<asio::awaitable<void>()> pas)
    : etat_(std::make_shared<Etat>(Etat{std::move(executeur), periode, std::move(aSurveiller), std::move(pas),
                                        HorlogeContinue::now(), false, false, {}, {}})) {
    parque(etat_);
}

BoucleAuBesoin& BoucleAuBesoin::operator=(BoucleAuBesoin&& autre) noexcept {
    if (this != &autre) {
        arrete();
        etat_ = std::move(autre.etat_);
    }
    return *this;
}

BoucleAuBesoin::~BoucleAuBesoin() { arrete(); }

void BoucleAuBesoin::reveille() {
    if (etat_) demarreSiBesoin(etat_);
}

void BoucleAuBesoin::arrete() {
    if (!etat_ || etat_->arretee) return;
    etat_->arretee = true;
    etat_->observation = {};
    if (etat_->tache.valide()) etat_->tache.annule();
}

bool BoucleAuBesoin::tourne() const noexcept { return etat_ && etat_->enCours && !etat_->arretee; }

void BoucleAuBesoin::demarreSiBesoin(const std::shared_ptr<Etat>& etat) {
    if (etat->arretee) return;
    // Read even while a run is under way: under an observation, this read is what a change wakes.
    const bool besoin = etat->aSurveiller();
    if (!besoin || etat->enCours) return;
    etat->enCours = true;
    etat->tache = lance(etat->executeur, [etat]() -> asio::awaitable<void> { co_await regarde(etat); });
}

void BoucleAuBesoin::parque(const std::shared_ptr<Etat>& etat) {
    // A fresh observation: the one made while the loop was last woken may have read only the field that woke
    // it, and any of the others may be the next to.
    const std::weak_ptr<Etat> faible = etat;
    etat->observation = SuiviContinu(etat->executeur, [faible] {
        if (const auto vivant = faible.lock()) demarreSiBesoin(vivant);
    });
}

asio::awaitable<void> BoucleAuBesoin::regarde(std::shared_ptr<Etat> etat) {
    for (;;) {
        if (!co_await dorsJusqua(etat->prochainPas())) co_return;
        auto unPas = etat->pas();
        co_await std::move(unPas);
        if (etat->arretee) co_return;
        etat->ancre = HorlogeContinue::now();
        if (!etat->aSurveiller()) {
            etat->enCours = false;
            parque(etat);
            co_return;
        }
    }
}

} // namespace Auralin
