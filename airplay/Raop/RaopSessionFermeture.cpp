// The end of a session: goodbye to the speaker (FLUSH, TEARDOWN), then everything it holds released.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Commun/Journal.hpp"

#include <chrono>

namespace AuralinAirPlay {

namespace {

constexpr std::string_view categorie = "raop";
constexpr auto delaiAuRevoir = std::chrono::seconds(3);

} // namespace

asio::awaitable<RaopVolumeFinal> RaopSession::ferme(bool rendVolume) {
    auto session = shared_from_this();
    // Its own task: a cancelled caller must not leave the speaker half closed.
    auto tache = Auralin::lance(serie_, [session, rendVolume]() { return session->fermeALAbri(rendVolume); });
    co_return co_await tache.resultat();
}

asio::awaitable<RaopVolumeFinal> RaopSession::fermeALAbri(bool rendVolume) {
    for (;;) {
        switch (phase_) {
        case Phase::neuve:
            phase_ = Phase::fermee;
            change(RaopEtat::fermee());
            break;
        case Phase::ouverture: {
            abandonDemande_ = true;
            auto ouverture = tacheOuverture_;
            co_await ouverture.resultat();
            continue;
        }
        case Phase::ouverte: {
            phase_ = Phase::fermeture;
            change(RaopEtat::fermeture());
            auto session = shared_from_this();
            tacheFermeture_ =
                Auralin::lance(serie_, [session, rendVolume]() -> asio::awaitable<RaopVolumeFinal> {
                    co_await session->libere(rendVolume);
                    session->phase_ = Phase::fermee;
                    session->change(RaopEtat::fermee());
                    co_return session->volumeFinal_.value_or(RaopVolumeFinal::nonTouche());
                });
            continue;
        }
        case Phase::fermeture: {
            auto fermeture = tacheFermeture_;
            co_await fermeture.resultat();
            continue;
        }
        case Phase::fermee:
            break;
        }
        co_return volumeFinal_.value_or(RaopVolumeFinal::nonTouche());
    }
}

asio::awaitable<void> RaopSession::libere(bool rendVolume) {
    // No volume is ever asked of the speaker yet: there is nothing to give back.
    (void)rendVolume;
    const auto position = flux_->fermeAuGroupe();
    maintienArrete_ = true;
    if (synchro_) synchro_->arrete();
    if (sessionEtablie_) co_await ditAuRevoir(position);

    if (tacheControle_.valide()) tacheControle_.annule();
    tacheControle_ = {};
    if (socketControle_) socketControle_->ferme();
    flux_->socket()->ferme();
    if (client_) co_await client_->connexion()->ferme(std::nullopt);
    if (tacheMaintien_.valide()) tacheMaintien_.annule();
    tacheMaintien_ = {};
    volumeFinal_ = RaopVolumeFinal::nonTouche();
}

asio::awaitable<void> RaopSession::ditAuRevoir(RaopFluxAudio::Position position) {
    if (!client_ || co_await client_->connexion()->estFermee()) {
        Journal::info(categorie, [&] {
            return prefixe() + " : connexion de contrôle déjà fermée, ni remise du volume ni TEARDOWN";
        });
        co_return;
    }
    if (enregistrement_ && !enPause_ && position.dernierHorodatage) {
        try {
            co_await echange(requeteFlush(position.prochainNumeroSequence, *position.dernierHorodatage + 352),
                             "FLUSH (fin)", delaiAuRevoir, false);
        } catch (const ErreurAirPlay&) {
            // Noted as the step's error; the goodbye goes on.
        }
    }
    if (co_await client_->connexion()->estFermee()) {
        Journal::info(categorie, [&] {
            return prefixe() + " : connexion de contrôle fermée en cours de route, TEARDOWN impossible";
        });
        co_return;
    }
    EntetesRTSP entetes;
    if (sessionRTSP_) entetes.ajoute("Session", *sessionRTSP_);
    try {
        auto reponse =
            co_await echange(requete("TEARDOWN", std::move(entetes)), "TEARDOWN", delaiAuRevoir, false);
        teardownAcquitte_ = reponse.estReussie();
    } catch (const ErreurAirPlay&) {
        teardownAcquitte_ = false;
    }
}

} // namespace AuralinAirPlay
