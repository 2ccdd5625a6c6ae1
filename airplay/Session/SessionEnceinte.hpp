#pragma once
// One AirPlay 2 session with one speaker, for one playback: an actor on its own strand that holds every piece
// of the session's state, its life phase, the states it publishes, the record of its named exchanges (its
// steps) and its report. A session serves once: opened at most once, never reused once closed.
//
// Its operations are spread over one file per concern: the frame and the step record (SessionEnceinte.cpp),
// the opening (SessionOuverture.cpp), the volume (SessionVolume.cpp), the session's own silence
// (SessionSilence.cpp), pause and resume (SessionPause.cpp), the keep-alive, control reader and loss
// (SessionMaintien.cpp), the release and the close (SessionFermeture.cpp) and the give-back of the speaker's
// volume at the close (SessionRemiseVolume.cpp).

#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"
#include "airplay/Plist/ValeurPlist.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "airplay/Rtsp/EtapesRTSP.hpp"
#include "airplay/Session/SessionBilan.hpp"
#include "airplay/Session/SessionCanalEvenements.hpp"
#include "airplay/Session/SessionCible.hpp"
#include "airplay/Session/SessionCompteursControle.hpp"
#include "airplay/Session/SessionEtape.hpp"
#include "airplay/Session/SessionEtat.hpp"
#include "airplay/Session/SessionFluxAudio.hpp"
#include "airplay/Session/SessionReglages.hpp"
#include "airplay/Session/SessionVolumeFinal.hpp"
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
    // Sets the speaker's volume, in dB, while playing or paused. The caller's cancellation does not cut the
    // exchange. Refused outside an open session, after a loss, and while the speaker's own volume is unknown:
    // the session never sets a volume it could not give back.
    asio::awaitable<void> regleVolume(double decibels);
    // The same from a level between 0 and 1.
    asio::awaitable<void> regleVolumeNiveau(double niveau);
    // Stops the audio, says goodbye to the speaker, gives it back its own volume when `rendVolume` and the
    // session changed it, and releases everything. Never fails; the caller's cancellation does not cut it; a
    // second close waits for the first and answers the same.
    asio::awaitable<SessionVolumeFinal> ferme(bool rendVolume = true);
    // Stops the engine's blocks and has the speaker flush what follows the last one sent; only while
    // playing.
    asio::awaitable<void> pause();
    // Lets the engine's blocks through again, the first one marked; only while paused.
    asio::awaitable<void> reprend();
    // Closes the control connection at once, without a word to the speaker.
    asio::awaitable<void> coupeConnexion();

    // The one-line summary of a reply body that the logs show, identifiers and secrets masked.
    static std::string resume(const Octets& corps);
    // The volume of a GET_PARAMETER answer's body, when it holds a readable one.
    static std::optional<double> volume(const Octets& corps);

private:
    enum class Phase { neuve, ouverture, ouverte, fermeture, fermee };
    // Callers waiting for an opening or a close in progress to end.
    using Attentes = std::vector<std::shared_ptr<Auralin::RepriseUnique<bool>>>;

    // `echeance` and `volumesAttendus` are given to a fallback session only: the deadline of its whole
    // opening, and the volumes it may find on the speaker without their being somebody else's.
    SessionEnceinte(asio::any_io_executor strand, SessionCible cible, std::shared_ptr<const HorlogeCommune> horloge,
                    std::shared_ptr<HorlogeServeurTemps> serveurTemps, SessionReglages reglages,
                    std::optional<Auralin::Instant> echeance, std::optional<std::vector<double>> volumesAttendus);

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
    // Sets the starting volume; the timestamp the stream goes on from once the silence it needed has ended.
    asio::awaitable<std::uint32_t> regleVolumeDepart(double decibels, std::uint32_t depart);
    // The "initialVolume" of a device information answer.
    static std::optional<double> volumeDansInfo(const Octets& corps);
    asio::awaitable<void> etablisSession(const AppairageSecret& secret);
    asio::awaitable<void> etablisFlux();
    asio::awaitable<std::uint32_t> enregistre();
    DictionnairePlist corpsSetupSession() const;
    DictionnairePlist corpsSetupFlux(std::uint16_t portControle) const;
    RequeteRTSP requeteFlush(std::uint16_t sequence, std::uint32_t horodatage) const;

    // The volume.
    asio::awaitable<void> regleVolumeALAbri(double decibels);
    // Sends one volume; `remise` for the give-back at the close, which is not counted as a volume asked.
    asio::awaitable<void> appliqueVolume(double decibels, std::string etape, std::optional<Auralin::Duree> delai,
                                         bool remise);
    asio::awaitable<std::optional<double>> lisVolume();
    asio::awaitable<std::optional<double>> relisVolume();
    asio::awaitable<bool> confirmeVolume(double attendu, Auralin::Duree pendant, Auralin::Duree auMoins);
    asio::awaitable<std::uint32_t> regleVolumeEnSilence(double decibels, std::uint32_t depart);
    asio::awaitable<void> attendsAnnonceEnSilence();
    void verifieVolumeAttendu(double lu);
    asio::awaitable<void> attendsApplicationVolume();
    static asio::awaitable<void> attendsDelaiApplicationDepuis(std::optional<Auralin::Instant> instant);
    asio::awaitable<std::optional<double>> lisVolumeHorsSession(std::optional<double> attendu);
    // The connection to the speaker has ended (or never was).
    asio::awaitable<bool> connexionTerminee();

    // The session's own silence, sent while no music flows so that the speaker plays.
    const Octets& chargeDeSilence();
    // Starts sending silent blocks from `depart` (never behind the clock); its value, once cancelled, is the
    // timestamp of the block that would have come next.
    Auralin::Tache<std::uint32_t> lanceSilence(std::uint32_t depart, bool marqueur);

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
    asio::awaitable<void> libere(bool rendVolume);
    asio::awaitable<SessionVolumeFinal> fermeALAbri(bool rendVolume);
    asio::awaitable<void> direAuRevoir();

    // The give-back of the speaker's own volume.
    struct Remise {
        bool remis = false;
        bool relu = false;
    };
    asio::awaitable<Remise> remetSurPlace(double origine);
    asio::awaitable<SessionVolumeFinal> conclusVolume(bool rendVolume, Remise surPlace);
    asio::awaitable<SessionVolumeFinal> remetParSecours(double origine);

    std::string etiquette() const { return cible_.etiquette(); }

    const asio::any_io_executor strand_;
    const SessionCible cible_;
    const std::shared_ptr<const HorlogeCommune> horloge_;
    const std::shared_ptr<HorlogeServeurTemps> serveurTemps_;
    const SessionReglages reglages_;
    const std::uint32_t identifiant_;
    const std::unique_ptr<SessionFluxAudio> flux_;
    const std::optional<Auralin::Instant> echeance_;
    const std::optional<std::vector<double>> volumesAttendus_;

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
    EtapesRTSP<SessionEtape> etapes_;
    SessionCompteursControle controle_;
    std::optional<double> volumeOrigine_;
    std::optional<double> volumeRegle_;
    std::vector<double> volumesDemandes_;
    std::optional<Auralin::Instant> instantDerniereDemande_;
    std::optional<Auralin::Instant> instantDernierVolume_;
    std::optional<double> volumeChangeAilleurs_;
    bool volumeLuParParametre_ = false;
    bool origineLueEnLecture_ = false;
    std::optional<SessionVolumeFinal> volumeFinal_;
    std::optional<Octets> chargeSilence_;
    std::optional<std::uint16_t> portEvenements_;
    std::optional<std::uint16_t> portAudio_;
    std::optional<std::uint16_t> portControleEnceinte_;
    std::optional<std::int64_t> latenceRenduMs_;
};

} // namespace AuralinAirPlay
