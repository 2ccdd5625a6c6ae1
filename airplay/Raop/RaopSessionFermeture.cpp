// The end of a session: goodbye to the speaker (FLUSH, TEARDOWN), then everything it holds released.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Commun/Journal.hpp"

#include <chrono>
#include <utility>

namespace AuralinAirPlay {

namespace {

// Closing starts in ferme, which hands the work to fermeALAbri on the session's strand. That loop
// looks at the phase, does or awaits what it calls for, and looks again until the session is
// closed. libere does the release, for a close as for a failed opening: it silences the audio,
// says goodbye through ditAuRevoir while the connection is still there, then closes the sockets
// and the connection. The volume verdict it stores in volumeFinal_ is what every caller gets back.
constexpr auto delaiAuRevoir = std::chrono::seconds(3);

} // namespace

// A later close gets the verdict of the first, and its own rendVolume changes nothing.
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
            // Nothing was sent, so there is nothing to release; commenceOuverture refuses any
            // phase but neuve, so the session can no longer be opened.
            phase_ = Phase::fermee;
            volumeFinal_ = RaopVolumeFinal::nonTouche();
            break;
        case Phase::ouverture: {
            // The flag is a request. The opening may fail and end in fermee, or finish first and
            // end in ouverte; the loop then handles either one.
            abandonDemande_ = true;
            auto ouverture = tacheOuverture_;
            co_await ouverture.resultat();
            continue;
        }
        case Phase::ouverte: {
            // No suspension separates this from the launch below, so a concurrent close cannot
            // start a second release.
            phase_ = Phase::fermeture;
            // A session lost while playing stays in its error once closed.
            std::optional<ErreurAirPlay> perte;
            if (etatCourant_.cas() == RaopEtat::Cas::erreur) perte = etatCourant_.erreur();
            change(RaopEtat::fermeture());
            auto session = shared_from_this();
            tacheFermeture_ = Auralin::lance(
                serie_, [session, rendVolume, perte]() -> asio::awaitable<RaopVolumeFinal> {
                    co_await session->libere(rendVolume);
                    session->phase_ = Phase::fermee;
                    session->change(perte ? RaopEtat::erreur(*perte) : RaopEtat::fermee());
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
    // Taken as the group's audio stops, so that the final FLUSH names the packet right after the
    // last one sent.
    const auto position = flux_->fermeAuGroupe();
    // Set before the connection closes, so that signalePerte does not take our own closing for a
    // loss.
    maintienArrete_ = true;
    if (synchro_) synchro_->arrete();
    // A progress already on the wire ends with its answer; one not yet sent sees the session no longer plays.
    if (tacheProgression_.valide()) {
        auto progression = std::exchange(tacheProgression_, {});
        co_await progression.resultat();
    }
    Remise remise;
    // Before a successful SETUP the speaker holds no session to end, and remise keeps both its
    // flags false.
    if (sessionEtablie_) remise = co_await ditAuRevoir(position, rendVolume);

    if (tacheControle_.valide()) tacheControle_.annule();
    tacheControle_ = {};
    if (socketControle_) socketControle_->ferme();
    flux_->socket()->ferme();
    if (client_) co_await client_->connexion()->ferme(std::nullopt);
    if (tacheMaintien_.valide()) tacheMaintien_.annule();
    tacheMaintien_ = {};
    volumeFinal_ = conclusVolume(rendVolume, remise);
    switch (volumeFinal_->cas()) {
    case RaopVolumeFinal::Cas::nonTouche:
        break;
    case RaopVolumeFinal::Cas::nonRemis:
        Journal::erreur(categorie, [&] { return prefixe() + " : " + volumeFinal_->description(); });
        break;
    default:
        Journal::info(categorie, [&] { return prefixe() + " : " + volumeFinal_->description(); });
    }
}

asio::awaitable<RaopSession::Remise> RaopSession::ditAuRevoir(RaopFluxAudio::Position position,
                                                              bool rendVolume) {
    if (co_await connexionTerminee()) {
        Journal::info(categorie, [&] {
            return prefixe() + " : connexion de contrôle déjà fermée, ni remise du volume ni TEARDOWN";
        });
        co_return Remise{};
    }
    // A pause has already sent its own FLUSH, and without a last timestamp there is no position to
    // name.
    if (enregistrement_ && !enPause_ && position.dernierHorodatage) {
        auto flush = requeteFlush(position.prochainNumeroSequence, *position.horodatageSuivant());
        try {
            co_await echange(std::move(flush), "FLUSH (fin)", delaiAuRevoir, false);
        } catch (const ErreurAirPlay&) {
            // Noted as the step's error; the goodbye goes on.
        }
    }
    Remise remise;
    // volumesDemandes_ also holds requests that failed: the speaker may have applied one whose
    // answer was lost.
    if (rendVolume && !volumesDemandes_.empty() && volumeOrigine_) remise = co_await remetVolume(*volumeOrigine_);
    co_await attendsApplicationVolume();
    // Asked again because the connection may have dropped during the FLUSH or the volume's return.
    if (co_await connexionTerminee()) {
        Journal::info(categorie, [&] {
            return prefixe() + " : connexion de contrôle fermée en cours de route, TEARDOWN impossible";
        });
        co_return remise;
    }
    EntetesRTSP entetes;
    if (sessionRTSP_) entetes.ajoute("Session", *sessionRTSP_);
    auto teardown = requete("TEARDOWN", std::move(entetes));
    try {
        auto reponse = co_await echange(std::move(teardown), "TEARDOWN", delaiAuRevoir, false);
        teardownAcquitte_ = reponse.estReussie();
    } catch (const ErreurAirPlay&) {
        // A failure is recorded, not thrown, so that libere goes on to close the sockets.
        teardownAcquitte_ = false;
    }
    co_return remise;
}

} // namespace AuralinAirPlay
