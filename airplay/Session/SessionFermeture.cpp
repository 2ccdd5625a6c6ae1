// The end of an AirPlay 2 session: the close that callers ask for, and the release that both the close and a
// failed opening run, stopping everything the opening started and, while the connection stands, saying
// goodbye to the speaker; what became of the speaker's volume is decided at its end (SessionRemiseVolume.cpp).

#include "airplay/Commun/Journal.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Tache.hpp"

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;

// The goodbye exchanges must not hold a closing application for long.
constexpr Auralin::Duree delaiFin = 3s;

} // namespace

asio::awaitable<SessionVolumeFinal> SessionEnceinte::ferme(bool rendVolume) {
    // A close that began runs to its end: the caller's cancellation does not reach it.
    auto tache = Auralin::lance(strand_, [moi = shared_from_this(), rendVolume] { return moi->fermeALAbri(rendVolume); });
    co_return co_await tache.resultat();
}

asio::awaitable<SessionVolumeFinal> SessionEnceinte::fermeALAbri(bool rendVolume) {
    for (;;) {
        switch (phase_) {
        case Phase::neuve:
            phase_ = Phase::fermee;
            volumeFinal_ = SessionVolumeFinal::nonTouche();
            co_return *volumeFinal_;
        case Phase::ouverture:
            abandonDemande_ = true;
            co_await attends(attentesOuverture_);
            break;
        case Phase::fermeture:
            co_await attends(attentesFermeture_);
            break;
        case Phase::fermee:
            co_return volumeFinal_.value_or(SessionVolumeFinal::nonTouche());
        case Phase::ouverte: {
            phase_ = Phase::fermeture;
            const auto perdue = etatCourant_;
            change(SessionEtat::fermeture());
            co_await libere(rendVolume);
            phase_ = Phase::fermee;
            change(perdue.cas() == SessionEtat::Cas::erreur ? perdue : SessionEtat::fermee());
            reveille(attentesFermeture_);
            co_return volumeFinal_.value_or(SessionVolumeFinal::nonTouche());
        }
        }
    }
}

asio::awaitable<void> SessionEnceinte::libere(bool rendVolume) {
    const auto arret = flux_->suspend();
    maintienArrete_ = true;
    if (synchro_) synchro_->arrete();
    fermeeParEnceinteAvantLiberation_ = false;
    if (client_) fermeeParEnceinteAvantLiberation_ = co_await client_->connexion()->fermeeParLePair();
    Remise surPlace;
    if (sessionEtablie_) {
        if (!co_await connexionTerminee()) {
            if (enregistrement_ && !enPause_ && arret.dernierHorodatage) {
                try {
                    auto flush = requeteFlush(arret.prochainNumeroSequence, *arret.dernierHorodatage + 352);
                    co_await echange(std::move(flush), "FLUSH (fin)", delaiFin);
                } catch (const ErreurAirPlay&) {
                    // The speaker forgets the stream with the TEARDOWN all the same.
                }
            }
            if (rendVolume && !volumesDemandes_.empty() && volumeOrigine_) {
                surPlace = co_await remetSurPlace(*volumeOrigine_);
            } else if (!rendVolume && volumeRegle_ && !volumeLuParParametre_) {
                // The volume left in place is the one the report gives: have it confirmed first.
                co_await confirmeVolume(*volumeRegle_, 2s, Auralin::Duree::zero());
            }
            co_await attendsApplicationVolume();
            co_await direAuRevoir();
        } else {
            Journal::info("session", [&] {
                return etiquette() + " : connexion de contrôle déjà fermée, ni remise du volume ni TEARDOWN par elle";
            });
        }
    }
    if (tacheControle_.valide()) tacheControle_.annule();
    if (evenements_) co_await evenements_->ferme();
    if (socketControle_) socketControle_->ferme();
    flux_->ferme();
    if (client_) co_await client_->connexion()->ferme(std::nullopt);
    if (tacheMaintien_.valide()) tacheMaintien_.annule();
    const auto final = co_await conclusVolume(rendVolume, surPlace);
    volumeFinal_ = final;
    if (final.cas() == SessionVolumeFinal::Cas::nonRemis)
        Journal::erreur("session", [&] { return etiquette() + " : " + final.description(); });
    else if (final.cas() != SessionVolumeFinal::Cas::nonTouche)
        Journal::info("session", [&] { return etiquette() + " : " + final.description(); });
}

asio::awaitable<void> SessionEnceinte::direAuRevoir() {
    if (co_await connexionTerminee()) {
        Journal::info("session",
                      [&] { return etiquette() + " : connexion de contrôle fermée en cours de route, TEARDOWN impossible"; });
        co_return;
    }
    try {
        RequeteRTSP teardown("TEARDOWN", url_, std::string(ProtocoleRTSP::rtsp), {{"Session", "0"}});
        co_await echange(std::move(teardown), "TEARDOWN", delaiFin);
        teardownAcquitte_ = true;
    } catch (const ErreurAirPlay&) {
        teardownAcquitte_ = false;
    }
}

} // namespace AuralinAirPlay
