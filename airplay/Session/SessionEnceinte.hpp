#pragma once
// One AirPlay 2 session with one speaker, for one playback: an actor on its own strand that holds every piece
// of the session's state, its life phase, the states it publishes, the record of its named exchanges (its
// steps) and its report. A session serves once: opened at most once, never reused once closed.
//
// Its operations are spread over one file per concern: the frame and the step record (SessionEnceinte.cpp),
// the opening (SessionOuverture.cpp), pause and resume (SessionPause.cpp), the keep-alive, control reader and loss (SessionMaintien.cpp), the
// release and the close (SessionFermeture.cpp).

#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"
#include "airplay/Plist/ValeurPlist.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "airplay/Session/SessionBilan.hpp"
#include "airplay/Session/SessionCanalEvenements.hpp"
#include "airplay/Session/SessionCible.hpp"
#include "airplay/Session/SessionCompteursControle.hpp"
#include "airplay/Session/SessionEtape.hpp"
#include "airplay/Session/SessionEtat.hpp"
#include "airplay/Session/SessionFluxAudio.hpp"
#include "airplay/Session/SessionReglages.hpp"
#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinAirPlay {

class SessionEnceinte final : public std::enable_shared_from_this<SessionEnceinte> {
public:
    // A new session on a strand of `executeur`. Fails only when its audio stream cannot be made.
    static std::shared_ptr<SessionEnceinte> cree(asio::any_io_executor executeur, SessionCible cible,
                                                 std::shared_ptr<const HorlogeCommune> horloge,
                                                 std::shared_ptr<HorlogeServeurTemps> serveurTemps,
                                                 SessionReglages reglages = {});
    ~SessionEnceinte();
    SessionEnceinte(const SessionEnceinte&) = delete;
    SessionEnceinte& operator=(const SessionEnceinte&) = delete;

    const SessionCible& cible() const noexcept { return cible_; }
    const SessionReglages& reglages() const noexcept { return reglages_; }
    std::uint32_t identifiant() const noexcept { return identifiant_; }
    // Reached by the group's pump without entering the actor.
    SessionFluxAudio& flux() noexcept { return *flux_; }

    // Every published state in order, the current one first; never drops one.
    Auralin::Flux<SessionEtat>::Abonnement etats();
    asio::awaitable<SessionEtat> etat();
    asio::awaitable<std::optional<double>> volumeOrigineDecibels();
    asio::awaitable<SessionBilan> bilan();

    // Opens the session once, from the speaker's connection to the audio stream's start. `volumeDecibels`,
    // when given, is set on the speaker at the opening. The caller's cancellation does not cut an exchange:
    // it asks the opening to give up at its next check, and this returns only once the session is released.
    asio::awaitable<void> ouvre(std::optional<double> volumeDecibels);
    // Stops the audio, says goodbye to the speaker and releases everything; a second close waits for the
    // first.
    asio::awaitable<void> ferme();
    // Stops the engine's blocks and has the speaker flush what follows the last one sent; only while
    // playing.
    asio::awaitable<void> pause();
    // Lets the engine's blocks through again, the first one marked; only while paused.
    asio::awaitable<void> reprend();
    // Closes the control connection at once, without a word to the speaker.
    asio::awaitable<void> coupeConnexion();

    // The one-line summary of a reply body that the logs show, identifiers and secrets masked.
    static std::string resume(const Octets& corps);

private:
    enum class Phase { neuve, ouverture, ouverte, fermeture, fermee };
    // Callers waiting for an opening or a close in progress to end.
    using Attentes = std::vector<std::shared_ptr<Auralin::RepriseUnique<bool>>>;

    SessionEnceinte(asio::any_io_executor strand, SessionCible cible, std::shared_ptr<const HorlogeCommune> horloge,
                    std::shared_ptr<HorlogeServeurTemps> serveurTemps, SessionReglages reglages);

    // The step record.
    void debute(std::string etape);
    void note(SessionEtape etape, std::optional<std::string> complement = std::nullopt);
    void verifieSuite();
    asio::awaitable<ReponseRTSP> echange(RequeteRTSP requete, std::string etape,
                                         std::optional<Auralin::Duree> delai = std::nullopt,
                                         bool accepteEchec = false);
    void change(SessionEtat etat);
    void reveille(Attentes& attentes);
    // Waits on the strand until `attentes` is woken.
    asio::awaitable<void> attends(Attentes& attentes);

    // The opening.
    asio::awaitable<std::optional<ErreurAirPlay>> ouvreALAbri(std::optional<double> volumeDecibels);
    asio::awaitable<void> deroule(std::optional<double> volumeDecibels);
    asio::awaitable<void> connecte();
    asio::awaitable<void> lisInfo();
    asio::awaitable<void> etablisSession(const AppairageSecret& secret);
    asio::awaitable<void> etablisFlux();
    asio::awaitable<std::uint32_t> enregistre();
    DictionnairePlist corpsSetupSession() const;
    DictionnairePlist corpsSetupFlux(std::uint16_t portControle) const;
    RequeteRTSP requeteFlush(std::uint16_t sequence, std::uint32_t horodatage) const;

    asio::awaitable<void> pauseALAbri();

    // Keep-alive, control reader and loss.
    void lanceLectureControle();
    void lanceMaintien();
    static asio::awaitable<void> lisControle(std::weak_ptr<SessionEnceinte> faible, std::shared_ptr<SocketUDP> socket,
                                             std::string etiquette);
    static asio::awaitable<void> maintiens(std::weak_ptr<SessionEnceinte> faible, std::shared_ptr<ClientRTSP> client,
                                           SessionReglages reglages);
    // Playback (or the opening) ends as lost, once; `detail` is the failure that showed it.
    void signalePerte(const ErreurAirPlay& erreur, const ErreurAirPlay& detail);

    // The end: stops what the opening started and, once the session was set up, says goodbye.
    asio::awaitable<void> libere();
    asio::awaitable<void> fermeALAbri();
    asio::awaitable<void> direAuRevoir();

    std::string etiquette() const { return cible_.etiquette(); }

    const asio::any_io_executor strand_;
    const SessionCible cible_;
    const std::shared_ptr<const HorlogeCommune> horloge_;
    const std::shared_ptr<HorlogeServeurTemps> serveurTemps_;
    const SessionReglages reglages_;
    const std::uint32_t identifiant_;
    const std::unique_ptr<SessionFluxAudio> flux_;

    // Everything below is touched on the strand only.
    Phase phase_ = Phase::neuve;
    SessionEtat etatCourant_ = SessionEtat::fermee();
    Auralin::Flux<SessionEtat> publies_{SessionEtat::fermee()};
    Attentes attentesOuverture_;
    Attentes attentesFermeture_;
    bool abandonDemande_ = false;
    std::optional<ErreurAirPlay> perteOuverture_;
    std::optional<ErreurAirPlay::CausePerte> causePerteEnLecture_;
    HorlogeSuiviDemandesTemps temps_;
    std::shared_ptr<ClientRTSP> client_;
    std::string url_;
    std::string adresseEnceinte_;
    std::shared_ptr<SessionCanalEvenements> evenements_;
    std::shared_ptr<SocketUDP> socketControle_;
    std::shared_ptr<HorlogeEmetteurSynchro> synchro_;
    Auralin::Tache<void> tacheControle_;
    Auralin::Tache<void> tacheMaintien_;
    bool maintienArrete_ = false;
    std::int64_t maintiensEnvoyes_ = 0;
    std::int64_t maintiensEnEchec_ = 0;
    bool sessionEtablie_ = false;
    bool enregistrement_ = false;
    bool teardownAcquitte_ = false;
    bool fermeeParEnceinteAvantLiberation_ = false;
    bool enPause_ = false;
    std::vector<SessionEtape> etapes_;
    std::string etapeEnCours_;
    Auralin::Instant debutEtape_;
    SessionCompteursControle controle_;
    std::optional<double> volumeOrigine_;
    std::optional<std::uint16_t> portEvenements_;
    std::optional<std::uint16_t> portAudio_;
    std::optional<std::uint16_t> portControleEnceinte_;
    std::optional<std::int64_t> latenceRenduMs_;
};

} // namespace AuralinAirPlay
