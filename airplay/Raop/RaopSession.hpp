#pragma once
// One session with one AirPlay 1 speaker for one playback: opened once, fed audio, closed once.
//
// An actor: its state lives on its own strand and every operation runs there. Each RTSP exchange is a named
// step, timed, recorded and logged; the opening publishes the name of each step it starts. Two background
// tasks accompany an open session (the control reader answering resend requests, the keep-alive watching the
// connection); both hold the session weakly and report a loss through it. The audio pump hands blocks to
// `envoie` on its own thread, straight to the audio stream, never waiting for the session.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Horloge/HorlogeBilanTemps.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeEmetteurSynchro.hpp"
#include "airplay/Horloge/HorlogeServeurTemps.hpp"
#include "airplay/Horloge/HorlogeSuiviDemandesTemps.hpp"
#include "airplay/Raop/RaopBilan.hpp"
#include "airplay/Raop/RaopCible.hpp"
#include "airplay/Raop/RaopCompteursControle.hpp"
#include "airplay/Raop/RaopEtape.hpp"
#include "airplay/Raop/RaopEtat.hpp"
#include "airplay/Raop/RaopFluxAudio.hpp"
#include "airplay/Raop/RaopReglages.hpp"
#include "airplay/Raop/RaopSourceVolume.hpp"
#include "airplay/Raop/RaopVolumeFinal.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"
#include "airplay/Rtsp/EtapesRTSP.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace AuralinAirPlay {

class RaopSession : public std::enable_shared_from_this<RaopSession> {
public:
    using BilanTemps = std::function<HorlogeBilanTemps()>;

    // `bilanTemps` tells the speaker's time requests (any thread); none reads `serveurTemps`'s report.
    // Fails as the audio stream's socket does.
    static std::shared_ptr<RaopSession> cree(asio::any_io_executor executeur, RaopCible cible,
                                             std::shared_ptr<const HorlogeCommune> horloge,
                                             std::shared_ptr<HorlogeServeurTemps> serveurTemps,
                                             RaopReglages reglages = RaopReglages(),
                                             BilanTemps bilanTemps = {});
    ~RaopSession();
    RaopSession(const RaopSession&) = delete;
    RaopSession& operator=(const RaopSession&) = delete;

    // Constant, from any thread.
    const RaopCible& cible() const noexcept { return cible_; }
    const std::shared_ptr<const HorlogeCommune>& horloge() const noexcept { return horloge_; }
    const std::shared_ptr<HorlogeServeurTemps>& serveurTemps() const noexcept { return serveurTemps_; }
    const RaopReglages& reglages() const noexcept { return reglages_; }
    // The last segment of the session's URL and the SSRC of its audio.
    std::uint32_t identifiant() const noexcept { return identifiant_; }
    AudioEncodage encodageAttendu() const noexcept;

    // From any thread: the current state, then every change, none skipped; ends with the session.
    Auralin::Flux<RaopEtat>::Abonnement etats();
    // The audio pump's thread: one block of the group's audio; true when it left.
    bool envoie(const AudioBloc& bloc) noexcept;

    asio::awaitable<RaopEtat> etat();
    asio::awaitable<std::optional<double>> volumeOrigineDecibels();
    // The timestamp from which the session's transmission continues without a gap, when the opening knows it.
    asio::awaitable<std::optional<std::uint32_t>> departContigu();
    asio::awaitable<RaopBilan> bilan();

    // Opens the session, once. A cancelled caller abandons the opening at its next step, which then releases
    // the session in order and fails with `annulee`.
    asio::awaitable<void> ouvre(std::optional<double> volumeDecibels = std::nullopt);
    // Drops the RTSP connection at once, without TEARDOWN.
    asio::awaitable<void> coupeConnexion();
    // The speaker's volume while the session plays or is paused, clamped to -30…0 dB or mute (-144). Fails
    // with `volumeIllisible` when the speaker's own volume is unknown (it could not be given back), unless
    // the settings allow it. Runs to its end even when the caller is cancelled.
    asio::awaitable<void> regleVolume(double decibels);
    // The same from a level 0…1.
    asio::awaitable<void> regleVolumeNiveau(double niveau);
    // Stops the audio and tells the speaker to drop what it holds; the session stays paused even when the
    // speaker refuses. Runs to its end even when the caller is cancelled.
    asio::awaitable<void> pause();
    // Audio again from the clock's present; the speaker is told the new position without waiting for it.
    asio::awaitable<void> reprend();
    // Closes the session, whatever its phase; concurrent closes all wait for the one that does the work.
    // Runs to its end even when the caller is cancelled.
    asio::awaitable<RaopVolumeFinal> ferme(bool rendVolume = true);

private:
    enum class Phase : std::uint8_t { neuve, ouverture, ouverte, fermeture, fermee };
    // Receivers play the first packets after RECORD or FLUSH as silence, whatever they hold (shairport-sync:
    // nine): the stream starts with that much of its own silence so that the group's first sample plays.
    static constexpr std::uint32_t paquetsDeTete = 9;
    // The log category of every line of a session.
    static constexpr std::string_view categorie = "raop";
    // A keep-alive's outcome: the answer's status, or the failure.
    using ResultatMaintien = std::variant<int, ErreurAirPlay>;

    RaopSession(asio::any_io_executor executeur, RaopCible cible,
                std::shared_ptr<const HorlogeCommune> horloge,
                std::shared_ptr<HorlogeServeurTemps> serveurTemps, RaopReglages reglages,
                BilanTemps bilanTemps);

    // Runs `corps` on the session's strand.
    template <typename T> asio::awaitable<T> surLaSession(asio::awaitable<T> corps);

    // Steps.
    std::string prefixe() const;
    void debute(std::string nom);
    void note(RaopEtape etape);
    asio::awaitable<ReponseRTSP>
    echange(RequeteRTSP requete, std::string etape, std::optional<Auralin::Duree> delai, bool accepteEchec,
            std::function<std::optional<std::string>(const ReponseRTSP&)> complement = {});
    void verifieSuite();
    void change(RaopEtat etat);
    bool note(const ResultatMaintien& maintien, bool fermeeParLEnceinte);

    // Opening. The checks of the call and the phase change come first, at once, so that a second call is
    // refused and a close finds the opening's task.
    Auralin::Tache<std::optional<ErreurAirPlay>> commenceOuverture(std::optional<double> volumeDecibels);
    asio::awaitable<std::optional<ErreurAirPlay>> ouvreALAbri(std::optional<double> volumeDecibels);
    asio::awaitable<void> deroule(std::optional<double> volumeDecibels);
    asio::awaitable<void> connecte();
    void lisInfo(const ReponseRTSP& reponse);
    void lisReponseSetup(const ReponseRTSP& reponse);
    asio::awaitable<bool> envoieProgression(std::uint32_t depuis, std::string etape);
    // A "text/parameters" request, with the Session header when known and wanted.
    RequeteRTSP requeteParametre(std::string methode, Octets corps, bool avecSession = true) const;
    RequeteRTSP requeteFlush(std::uint16_t sequence, std::uint32_t horodatage) const;
    RequeteRTSP requete(std::string methode, EntetesRTSP entetes = {}, Octets corps = {}) const;

    // Silence.
    const Octets& chargeDeSilence();
    Auralin::Tache<std::uint32_t> lanceSilence(std::uint32_t aPartirDe, bool marqueur, bool exact);
    asio::awaitable<std::uint32_t> amorceEnSilence(std::uint32_t depart);

    // Volume.
    asio::awaitable<std::optional<ErreurAirPlay>> regleVolumeALAbri(double decibels);
    // `formeTemoin`: the reference sender's body, without the Session header.
    asio::awaitable<void> appliqueVolume(double decibels, std::string etape, std::optional<Auralin::Duree> delai,
                                         bool remise, bool formeTemoin = false);
    asio::awaitable<void> regleVolumeAvantRecord(double decibels);
    asio::awaitable<std::uint32_t> regleVolumeEnSilence(double decibels, std::uint32_t depart);
    asio::awaitable<void> regleVolumeSousSilence(double decibels);
    asio::awaitable<void> attendsApplicationEnSilence();
    asio::awaitable<std::optional<double>> lisVolumeParParametre(std::string etape);
    asio::awaitable<std::optional<double>> relisVolume();
    asio::awaitable<bool> confirmeVolume(double decibels, Auralin::Duree pendant, Auralin::Duree auMoins);
    asio::awaitable<void> attendsApplicationVolume();
    struct Remise {
        bool remis = false;
        bool confirme = false;
    };
    asio::awaitable<Remise> remetVolume(double origine);
    asio::awaitable<Remise> remetVolumeSousSilence(double origine, bool sousSilence);
    RaopVolumeFinal conclusVolume(bool rendVolume, Remise remise) const;
    asio::awaitable<bool> connexionTerminee();

    // Runs `corps` in a task of its own on the session, so that a cancelled caller never cuts it short, and
    // throws the error it gives.
    using CorpsALAbri = std::function<asio::awaitable<std::optional<ErreurAirPlay>>(RaopSession&)>;
    asio::awaitable<void> aLAbri(CorpsALAbri corps);

    // Pause and resume.
    asio::awaitable<std::optional<ErreurAirPlay>> pauseALAbri();
    asio::awaitable<std::optional<ErreurAirPlay>> repriseALAbri();
    void lanceProgressionDeReprise(std::uint32_t depuis);
    asio::awaitable<void> envoieProgressionDeReprise(std::uint32_t depuis);

    // Background tasks and loss.
    void lanceLectureControle(std::shared_ptr<SocketUDP> socket);
    void lanceMaintien(std::shared_ptr<ClientRTSP> client, bool parFeedback, bool envoie);
    void signalePerte(ErreurAirPlay perte, const ErreurAirPlay& detail);
    static asio::awaitable<void> lisControle(std::weak_ptr<RaopSession> session,
                                             std::shared_ptr<SocketUDP> socket,
                                             std::shared_ptr<RaopFluxAudio> flux, std::string prefixe);
    static asio::awaitable<void> maintiens(std::weak_ptr<RaopSession> session,
                                           std::shared_ptr<ClientRTSP> client, bool envoie, bool parFeedback,
                                           Auralin::Duree periode, Auralin::Duree delai);

    // Close.
    asio::awaitable<RaopVolumeFinal> fermeALAbri(bool rendVolume);
    asio::awaitable<void> libere(bool rendVolume);
    asio::awaitable<Remise> ditAuRevoir(RaopFluxAudio::Position position, bool rendVolume);

    const asio::any_io_executor executeur_;
    const asio::any_io_executor serie_;
    const RaopCible cible_;
    const std::shared_ptr<const HorlogeCommune> horloge_;
    const std::shared_ptr<HorlogeServeurTemps> serveurTemps_;
    const RaopReglages reglages_;
    const BilanTemps bilanTemps_;
    const std::uint32_t identifiant_;
    const std::shared_ptr<RaopFluxAudio> flux_;
    // Holds the published state; its current value is the session's state.
    Auralin::Flux<RaopEtat> observateurs_{RaopEtat::fermee()};

    Phase phase_ = Phase::neuve;
    RaopEtat etatCourant_ = RaopEtat::fermee();
    // The opening and the close in progress or done: later closes wait on them.
    Auralin::Tache<std::optional<ErreurAirPlay>> tacheOuverture_;
    Auralin::Tache<RaopVolumeFinal> tacheFermeture_;
    bool abandonDemande_ = false;
    std::optional<ErreurAirPlay> perteOuverture_;
    HorlogeSuiviDemandesTemps temps_;
    bool enPause_ = false;
    std::shared_ptr<ClientRTSP> client_;
    std::string url_;
    std::string adresseEnceinte_;
    std::optional<std::string> sessionRTSP_;
    std::shared_ptr<SocketUDP> socketControle_;
    std::shared_ptr<HorlogeEmetteurSynchro> synchro_;
    Auralin::Tache<> tacheControle_;
    Auralin::Tache<> tacheMaintien_;
    bool maintienArrete_ = false;
    int maintiensEnvoyes_ = 0;
    int maintiensEnEchec_ = 0;
    bool sessionEtablie_ = false;
    bool enregistrement_ = false;
    EtapesRTSP<RaopEtape> etapes_;
    RaopCompteursControle controle_;
    std::optional<double> volumeOrigine_;
    std::optional<RaopSourceVolume> sourceOrigine_;
    // The speaker answered a volume read once: read-backs are worth trying.
    bool volumeLuParParametre_ = false;
    // The last volume the speaker acknowledged, the restoration excepted.
    std::optional<double> volumeRegle_;
    // Every clamped volume sent, the restoration excepted, also those that failed.
    std::vector<double> volumesDemandes_;
    bool volumeConfirme_ = false;
    std::optional<double> volumeChangeAilleurs_;
    std::optional<RaopVolumeFinal> volumeFinal_;
    std::optional<Auralin::Instant> instantDernierVolume_;
    std::optional<Octets> chargeSilence_;
    bool teardownAcquitte_ = false;
    std::optional<std::uint16_t> portAudio_;
    std::optional<std::uint16_t> portControleEnceinte_;
    std::optional<std::uint16_t> portTempsEnceinte_;
    std::optional<std::uint32_t> derniereProgression_;
    std::vector<std::string> progressions_;
    // The last resume's progress; each waits for the one before it.
    Auralin::Tache<> tacheProgression_;
    std::optional<std::uint32_t> departContigu_;
    // The timestamp the last pause's FLUSH named: the speaker drops what comes up to it.
    std::optional<std::uint32_t> horodatageFlush_;
};

} // namespace AuralinAirPlay

#include "fondation/Acteur.hpp"

namespace AuralinAirPlay {

template <typename T> asio::awaitable<T> RaopSession::surLaSession(asio::awaitable<T> corps) {
    return Auralin::entre(serie_, std::move(corps));
}

} // namespace AuralinAirPlay
