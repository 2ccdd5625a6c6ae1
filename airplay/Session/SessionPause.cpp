// Pause and resume of a playing AirPlay 2 session: the pause stops the engine's blocks and the sync packets
// and has the speaker drop what it buffered past the last block; the resume only lets blocks through again.

#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Tache.hpp"

namespace AuralinAirPlay {

asio::awaitable<void> SessionEnceinte::pause() {
    // Once begun, a pause runs to its end: the caller's cancellation does not cut its FLUSH.
    auto tache = Auralin::lance(strand_, [moi = shared_from_this()] { return moi->pauseALAbri(); });
    co_await tache.resultat();
}

asio::awaitable<void> SessionEnceinte::pauseALAbri() {
    if (phase_ != Phase::ouverte || etatCourant_ != SessionEtat::lecture())
        throw ErreurAirPlay::etatInvalide("pause demandée hors lecture");
    const auto arret = flux_->suspend();
    if (synchro_) synchro_->arrete();
    enPause_ = true;
    change(SessionEtat::pause());
    const auto horodatage = arret.dernierHorodatage ? *arret.dernierHorodatage + 352 : horloge_->rtpAEnvoyer();
    auto flush = requeteFlush(arret.prochainNumeroSequence, horodatage);
    co_await echange(std::move(flush), "FLUSH (pause)");
}

asio::awaitable<void> SessionEnceinte::reprend() {
    co_await Auralin::entre(strand_, [](auto moi) -> asio::awaitable<void> {
        if (moi->phase_ != Phase::ouverte || moi->etatCourant_ != SessionEtat::pause())
            throw ErreurAirPlay::etatInvalide("reprise demandée hors pause");
        if (moi->synchro_) moi->synchro_->demarre();
        moi->flux_->reprend();
        moi->enPause_ = false;
        moi->change(SessionEtat::lecture());
        co_return;
    }(shared_from_this()));
}

} // namespace AuralinAirPlay
