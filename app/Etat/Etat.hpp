#pragma once
// The application's one state object: what the panel, the status menu, the shell and the volume keys read and
// act on. It turns the sender's speakers and states into rooms, carries out the user's actions on them, owns
// the broadcast coordinator and asks it to reconcile whenever what the broadcast needs may have changed.
//
// Everything here runs on the main executor. Observed fields notify only a different value when written
// whole (`regle`) and always when changed in place (`modifie`); reading one, or a computed property built on
// them, registers the observation. Made with `cree`: its tasks and callbacks hold it weakly, apart from an
// element of a stream being handled; an action on a room holds it until the action ends.
//
// The operations are spread over one file per concern (Etat*.cpp). The sections below keep each concern's
// fields and operations together.

#include "app/CaptureApp/CompteursCapture.hpp"
#include "app/CaptureApp/ProcessusAudio.hpp"
#include "app/CaptureApp/SurveillanceProcessus.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "app/EnEcoute/ServicesEnEcoute.hpp"
#include "app/EnEcoute/SuiviEnEcoute.hpp"
#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/AutorisationAccessibilite.hpp"
#include "app/Etat/BesoinDiffusion.hpp"
#include "app/Etat/BilanCapture.hpp"
#include "app/Etat/CompteursVolume.hpp"
#include "app/Etat/DecisionTouches.hpp"
#include "app/Etat/Diffusion.hpp"
#include "app/Etat/EcouteTouches.hpp"
#include "app/Etat/EtatAutorisations.hpp"
#include "app/Etat/EtatCapture.hpp"
#include "app/Etat/EtatOuverture.hpp"
#include "app/Etat/EtatPiece.hpp"
#include "app/Etat/GenrePiece.hpp"
#include "app/Etat/LectureDite.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/ParametresApercu.hpp"
#include "app/Etat/Piece.hpp"
#include "app/Etat/PieceTouches.hpp"
#include "app/Etat/PlateformeEtat.hpp"
#include "app/Etat/Preferences.hpp"
#include "app/Etat/ProblemeTouches.hpp"
#include "app/Etat/ReglageTouches.hpp"
#include "app/Etat/ReglageVolume.hpp"
#include "app/Etat/RetentesVolume.hpp"
#include "app/Etat/ResumePieces.hpp"
#include "app/Etat/SourceCapture.hpp"
#include "app/Etat/SourceTouchesX11.hpp"
#include "app/Etat/StatistiquesPiece.hpp"
#include "app/Etat/SuiviReprise.hpp"

#include "airplay/Contrat/Enceinte.hpp"
#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Contrat/EtatEnceinte.hpp"
#include "airplay/Contrat/IdentifiantEnceinte.hpp"
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"
#include "fondation/BoucleAuBesoin.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Observation.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Tour.hpp"
#include "plateforme/ElementDemarrage.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Auralin {

class Etat : public std::enable_shared_from_this<Etat> {
    struct Cle {};

public:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using Journal = std::function<void(const std::string&)>;
    using CompteursEnceintes = std::unordered_map<Id, AuralinAirPlay::GroupeCompteursEnceinte>;
    // Reads the sender's per-speaker counters; empty when there are none to read.
    using LisStatistiques = std::function<asio::awaitable<CompteursEnceintes>()>;

    // What one speaker does, as the broadcast need and the statistics count it.
    enum class Activite : std::uint8_t { eteinte, connexion, allumee };
    static Activite activite(const AuralinAirPlay::EtatEnceinte& etat) noexcept;

    // How one switch-on ended.
    class IssueAllumage {
    public:
        enum class Cas : std::uint8_t {
            // The speaker is on and the request still held: the room is retained as on.
            allumee,
            // Given up without an error for the room: a newer request, a stop of everything, the quit, or a
            // switch-on the sender cancelled.
            abandonnee,
            // The start level or the switch-on failed while the request still held; kept for the room.
            echec,
        };
        static IssueAllumage allumee() { return IssueAllumage(Cas::allumee, std::nullopt); }
        static IssueAllumage abandonnee() { return IssueAllumage(Cas::abandonnee, std::nullopt); }
        static IssueAllumage echec(AuralinAirPlay::ErreurAirPlay erreur) {
            return IssueAllumage(Cas::echec, std::move(erreur));
        }
        Cas cas() const noexcept { return cas_; }
        // Present for echec only.
        const std::optional<AuralinAirPlay::ErreurAirPlay>& erreur() const noexcept { return erreur_; }
        friend bool operator==(const IssueAllumage&, const IssueAllumage&) = default;

    private:
        IssueAllumage(Cas cas, std::optional<AuralinAirPlay::ErreurAirPlay> erreur)
            : cas_(cas), erreur_(std::move(erreur)) {}
        Cas cas_;
        std::optional<AuralinAirPlay::ErreurAirPlay> erreur_;
    };

    // The level of a room with neither a requested nor a retained level, and a switch-on's start level then.
    static constexpr double volumeDeDepart = 0.25;
    // A retained room that is off and was not seen for this long is no longer listed.
    static constexpr std::chrono::seconds oubliPieceRetenue{30 * 24 * 3600};
    // The longest the quit waits for the coordinator's ordered stop before it goes on without it.
    static constexpr std::chrono::seconds attenteMaxArretPourQuitter{30};

    // Builds the state and its coordinator, reads the stored source; starts nothing. `statistiques` may be
    // empty. `journal` takes every log line of the state, on the main executor.
    static std::shared_ptr<Etat> cree(asio::any_io_executor principal,
                                      std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                                      std::shared_ptr<Preferences> preferences, LisStatistiques statistiques,
                                      Journal journal, PlateformeEtat plateforme = {});
    Etat(Cle, asio::any_io_executor principal, std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
         std::shared_ptr<Preferences> preferences, LisStatistiques statistiques, Journal journal,
         PlateformeEtat plateforme);
    Etat(const Etat&) = delete;
    Etat& operator=(const Etat&) = delete;

    // Starts the long-lived work, in a fixed order; called once, right after `cree`.
    void lance();

    Preferences& preferences() const noexcept { return *preferences_; }
    Diffusion& diffusion() const noexcept { return *diffusion_; }

private:
    RegistreObservation registre_; // before the fields, which refer to it

public:
    // ===== Speakers, requests on rooms, capture, stop and quit =====

    // Observed.
    Observable<std::vector<AuralinAirPlay::Enceinte>> enceintes{registre_};
    Observable<AuralinAirPlay::EtatsEnceintes> etats{registre_};
    // The last failure kept per room, until its next switch-on or turn-off.
    Observable<std::unordered_map<Id, AuralinAirPlay::ErreurAirPlay>> erreursRetenues{registre_};
    // The followed app really plays on this computer.
    Observable<bool> lectureEnCours{registre_, false};
    // Capture the followed app even when no room is on.
    Observable<bool> captureForcee{registre_, false};
    // Quitting has begun; never false again.
    Observable<bool> arretCommence{registre_, false};
    // From launch to the first speaker seen.
    Observable<std::optional<Duree>> premierePieceVue{registre_};
    // The local-network wait after launch is over, speaker seen or not.
    Observable<bool> attenteReseauFinie{registre_, false};
    // The receivers seen that announce AirPlay 1 only, which the sender does not list, by name.
    Observable<std::vector<std::string>> recepteursAirPlay1Seul{registre_};

    // The coordinator's state as shown (a preview's override first for the capture).
    EtatCapture capture() const;
    std::optional<SourceCapture> sourceCapturee() const;
    // The label of the captured source; none when nothing is captured.
    std::optional<std::string> cibleCapture() const;
    bool envoiDemarre() const;
    std::optional<BilanCapture> dernierBilanCapture() const;

    // The rooms, computed on every read, by name.
    std::vector<Piece> pieces() const;
    int piecesAllumees() const;
    ResumePieces resume() const;
    // The speakers published on or connecting, in no particular order.
    std::vector<Id> piecesActives() const;
    // A room's name for logs and retained rooms: the speaker's, else the retained one, else "pièce sans nom".
    std::string nomDe(const Id& id) const;
    // `nomDe` as a log line holds it: the name comes from the network, and one too long is cut.
    std::string nomJournal(const Id& id) const;
    std::optional<GenrePiece> genreDe(const Id& id) const;
    // The running capture's counters; none when no capture runs.
    std::optional<CompteursCapture> compteursCapture() const;
    double secondesDepuisLancement() const;

    // The user's actions on rooms.
    asio::awaitable<void> allume(Id id);
    asio::awaitable<IssueAllumage> allumeInterne(Id id);
    asio::awaitable<void> eteins(Id id);
    // Decides whether the followed app really plays here (`lectureEnCours`).
    void majLecture();

    // Every room off and the capture released; the application keeps running.
    asio::awaitable<void> arreteTout(Duree attenteMax);
    // Once, before the process ends: stops everything in order and waits for the settings to be written.
    asio::awaitable<void> arretePourQuitter(Duree attenteMax);

private:
    // One request on one room: its number, and the count of stops of everything when it was made.
    struct Demande {
        int numero = 0;
        int arrets = 0;
    };

    BesoinDiffusion besoinDiffusion() const;
    void installeRappels();
    void lisSourceDesPreferences();
    void lanceLecteurs();
    void lanceSurveillanceProcessus();

    void recoisEnceintes(std::vector<AuralinAirPlay::Enceinte> nouvelles);
    void recoisEtats(AuralinAirPlay::EtatsEnceintes nouveaux);
    void recoisProcessus(std::vector<ProcessusAudio> nouveaux);
    void surveilleReseauLocal();

    Demande nouvelleDemande(const Id& id, bool extinction);
    bool tenue(const Demande& demande, const Id& id) const;
    std::string raisonAbandon(const Demande& demande, const Id& id) const;
    bool doitReteindre(const Demande& demande, const Id& id) const;
    void retiens(const Id& id, bool allumee);
    void repriseParUnAutreAppareil(const Id& id);

    Piece piece(const Id& id, const AuralinAirPlay::Enceinte* enceinte) const;
    std::optional<ErreurPiece> erreurMontree(const std::optional<AuralinAirPlay::ErreurAirPlay>& erreur,
                                             const Id& id) const;
    void note(const std::string& ligne) const;

    asio::any_io_executor principal_;
    std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi_;
    std::shared_ptr<Preferences> preferences_;
    LisStatistiques lisStatistiques_;
    Journal journal_;
    PlateformeEtat plateforme_;
    std::shared_ptr<Diffusion> diffusion_;
    std::int32_t moi_;
    Instant lancement_;

    std::unordered_map<Id, int> demandes_;
    std::unordered_set<Id> extinctionsDemandees_;
    int arretsDemandes_ = 0;
    std::string raisonDernierArret_ = "« tout arrêter » demandé";
    std::vector<ProcessusAudio> processus_;
    std::unique_ptr<SurveillanceProcessus> surveillance_;

    // ----- end of speakers, requests on rooms, capture, stop and quit -----

public:
    // ===== Source choice and now playing =====

    Observable<ModeSource> modeSource{registre_, ModeSource::automatique()};
    Observable<std::optional<SourceCapture>> source{registre_};
    // Followed apps that say they play on another device.
    Observable<std::unordered_set<AppSuivie>> appsAilleurs{registre_};
    // The failure of the last player command or consent request; none after a success.
    Observable<std::optional<ErreurEnEcoute>> erreurEnEcoute{registre_};
    // The now-playing tracker, made at launch. Every write notifies, the same tracker included.
    Observable<std::shared_ptr<SuiviEnEcoute>> suiviEnEcoute{registre_};

    // What the app of `source` says of its playback; none when it says nothing.
    std::optional<LectureDite> lectureDite(const SourceCapture& source) const;
    // One of its processes produces sound here.
    bool sortDuSon(const SourceCapture& source) const;
    bool joueSurUnAutreAppareil(AppSuivie app) const;
    // The app of `source`; none for no source or a bare process.
    std::optional<AppSuivie> appSource() const;

    // Whether a source plays, with the two signals it is judged on: what its app says ("joue", "pause",
    // "arretee", none when it says nothing) and whether it sounds here.
    struct LectureDeSource {
        bool joue = false;
        std::optional<std::string> dite;
        bool sortDuSon = false;
        friend bool operator==(const LectureDeSource&, const LectureDeSource&) = default;
    };
    // The same for a followed app, and whether it plays on another device.
    struct LectureSuivie : LectureDeSource {
        bool ailleurs = false;
        friend bool operator==(const LectureSuivie&, const LectureSuivie&) = default;
    };
    LectureDeSource lecture(const SourceCapture& source) const;
    LectureSuivie lectureSuivie(AppSuivie app) const;
    // Imposes an app as the source, kept for the next launches, or (none) goes back to the automatic choice;
    // returns once the broadcast has acted on it. A bare process is refused.
    asio::awaitable<void> forceSource(std::optional<SourceCapture> forcee);

    // What plays (a preview's override first); nothing before the tracker exists.
    EtatEnEcoute enEcoute() const;
    // How the tracker chooses its source; none before it exists.
    std::optional<ChoixSourceEnEcoute> choixEnEcoute() const;
    std::optional<AppSuivie> appEnEcoute() const;
    // The permissions shown together (a preview's override first).
    EtatAutorisations autorisations() const;
    // The menu or the panel opened: the players are read again.
    void actualiseEnEcoute();
    // Commands to the player that plays; a failure is kept in `erreurEnEcoute`. Nothing while quitting.
    asio::awaitable<void> pauseLecture();
    asio::awaitable<void> reprendLecture();
    asio::awaitable<void> suivant();
    asio::awaitable<void> demandeAutorisationCapture();
    asio::awaitable<void> demandeAutorisationPilotage();

private:
    void majSourceAuto();
    void majAilleurs();
    void noteSortieAudioEnEcoute();
    void lanceEnEcoute();
    void alignEnEcoute();
    // Stops the now-playing tracker for good, when there is one, and waits for the end of its tasks.
    asio::awaitable<void> arreteEnEcoute();

    // The followed apps in their order, then the extra sources.
    std::vector<SourceCapture> candidats() const;
    // It sounds here and has not said it is paused or stopped.
    bool joue(const SourceCapture& candidat) const;
    void changeSource(const std::optional<SourceCapture>& nouvelle, const std::string& raison);
    // What follows a change of the players' playback states.
    void reagisAuxLectures();
    asio::awaitable<void> commandeEnEcoute(std::string nom,
                                           std::function<asio::awaitable<void>(SuiviEnEcoute&)> action);
    ServicesEnEcoute servicesEnEcoute() const;

    std::unordered_map<SourceCapture, Instant> debutsLecture_;
    std::vector<SourceCapture> suiviesEnPlus_;
    std::unordered_set<std::string> sortiesSimulees_;
    std::unordered_map<AppSuivie, Instant> ailleursDepuis_;

    // ----- end of source choice and now playing -----

public:
    // ===== Resume =====

    // How long after the launch the last rooms may wait to be turned back on, unless set otherwise.
    static constexpr Duree expirationRepriseParDefaut = std::chrono::seconds(600);

    Observable<Duree> expirationReprise{registre_, expirationRepriseParDefaut};
    // The rooms waiting to be turned back on.
    Observable<std::unordered_map<Id, SuiviReprise>> aReprendre{registre_};

    // One waiting room as the interface lists it.
    struct LigneReprise {
        std::string nom;
        bool attendReapparition = false;
        std::int64_t essais = 0;
        friend bool operator==(const LigneReprise&, const LigneReprise&) = default;
    };
    struct RepriseAuLancement {
        Duree expiration{};
        bool autorisee = false;
        // How long the captured sound has been non-zero; none when it is not.
        std::optional<Duree> sonNonNul;
    };
    // By name as a file manager orders them.
    std::vector<LigneReprise> etatReprise() const;
    RepriseAuLancement etatRepriseAuLancement() const;
    // Whether the followed app plays for sure now: it says so, or it says nothing and its capture has
    // delivered non-zero sound for 2 s.
    bool repriseAutorisee() const;
    // The option "turn the last rooms back on at launch"; turning it off empties the list.
    void regleReprise(bool reprendre);

private:
    void repriseAuLancement();
    // `apparues`: the speakers that have just appeared among those seen.
    void reapparues(const std::vector<Id>& apparues);
    void examineReprise();
    // The rooms waiting to be resumed (reading them is observed).
    std::vector<Id> piecesAReprendre() const;
    bool attendReprise(const Id& id) const;
    // Forgets a room's pending resume; true when it was waiting.
    bool retireDeReprise(const Id& id);
    // Forgets every pending resume; gives how many were waiting.
    std::size_t videReprise();
    // The same, logged with its reason; the attempts in flight give up.
    void videReprise(const std::string& raison);
    // At each look of the silence loop: whether the capture of the source delivers non-zero sound, then an
    // examination.
    void suisSonCapte();
    asio::awaitable<void> reprends(Id id, std::string raison);
    // An examination `dans` from now, unless one is already due sooner.
    void planifieExamen(Duree dans);
    void planifieExpirationReprise();
    std::string raisonReprise() const;
    std::string raisonExpirationReprise() const;

    std::unordered_set<Id> reprisesEnCours_;
    Tache<void> examenPlanifie_;
    std::optional<Instant> examenA_;
    Tache<void> expirationPlanifiee_;
    std::optional<Instant> sonNonNulDepuis_;
    std::optional<SourceCapture> repriseRetenuePour_;

    // ----- end of resume -----

public:
    // ===== Release after silence =====

    // How long silence lasts before the rooms are released, unless set otherwise.
    static constexpr Duree delaiLiberationParDefaut = std::chrono::seconds(300);

    Observable<Duree> delaiLiberation{registre_, delaiLiberationParDefaut};

    // How long the silence being counted has lasted; none when none is.
    std::optional<Duree> silenceEnCours() const;

private:
    // Looks every 0.5 s while there is something to watch (`silenceASurveiller`), and holds no timer otherwise.
    void lanceBoucleSilence();
    // Rooms on or connecting (a silence to count), a resume waiting or a capture running while the source plays
    // (the examination, the sound timed for it), or an app saying it plays without sound here whose delay
    // runs; nothing once quitting.
    bool silenceASurveiller() const;
    // A user action or a speaker coming on: the silence is counted afresh.
    void noteActivite();
    // Each tick of the loop: counts the silence while rooms are on, and releases them once it is long.
    void surveilleSilence();
    asio::awaitable<void> libere(Duree silence, bool parEchec);

    std::optional<Instant> silenceDepuis_;
    bool liberationEnCours_ = false;
    BoucleAuBesoin boucleSilence_;

    // ----- end of release after silence -----

public:
    // ===== Per-room volume =====

    // The last failure of a volume change per room.
    Observable<std::unordered_map<Id, AuralinAirPlay::ErreurAirPlay>> erreursVolume{registre_};
    // The level last asked for per room, until the speaker shows it.
    Observable<std::unordered_map<Id, double>> volumesDemandes{registre_};

    // The shortest time between the starts of two sends of a level to one room.
    static constexpr Duree intervalleVolume = ReglageVolume::intervalle;

    // A level from the panel or the status menu: shown at once as the room's pending level, sent to the
    // speaker at a paced rate, retained for the room's next switch-on. It ends the keys' mute of that room.
    void regleVolume(const Id& id, double niveau);
    // The same; `retenu` false keeps the level out of the retained room (a room the keys hold muted).
    void regleVolume(const Id& id, double niveau, bool retenu);
    // Returns once the room's volume path is idle, or after 10 s.
    asio::awaitable<void> volumeRegle(Id id);
    // All 0 for a room never touched.
    CompteursVolume compteursVolume(const Id& id) const;

private:
    // Drops each pending level that the speaker now shows, or that no send can bring any more.
    void volumeVuEnPlace();
    void planifieVolume(const Id& id);
    asio::awaitable<void> envoieVolume(Id id);

    // The pacing of each room that ever received a wish; never removed.
    std::unordered_map<Id, ReglageVolume> reglagesVolume_;
    std::unordered_map<Id, CompteursVolume> compteursVolumeParPiece_;

    // ----- end of per-room volume -----

public:
    // ===== Statistics =====

    Observable<std::unordered_map<Id, StatistiquesPiece>> statistiques{registre_};

    // Polls the sender's counters once a second while a room is on or connecting (and once more to empty
    // them), until quitting begins; no timer otherwise, nothing without a reader. Started by `lance`.
    void lanceStatistiques();

private:
    asio::awaitable<void> releveStatistiques(LisStatistiques lis);

    BoucleAuBesoin boucleStatistiques_;

    // ----- end of statistics -----

public:
    // ===== Open at login =====

    Observable<EtatOuverture> ouverture{registre_, EtatOuverture::inactive()};

    // The login item; null until first used: the running program's XDG autostart entry. Tests put their own.
    std::shared_ptr<AuralinPlateforme::ElementDemarrage> elementDemarrage;

    // Reconciles the wish, the value last applied and the system's status. Started by `lance`.
    void lanceOuverture();
    // The toggle of the menus: stores the wish and applies it.
    void regleOuvertureAuDemarrage(bool voulue);

private:
    std::shared_ptr<AuralinPlateforme::ElementDemarrage> element();
    // Each holds the state only between the item's calls, which run on the background pool.
    static asio::awaitable<void> reconcilieOuverture(std::weak_ptr<Etat> faible,
                                                     std::shared_ptr<AuralinPlateforme::ElementDemarrage> element);
    static asio::awaitable<void> appliqueOuverture(std::weak_ptr<Etat> faible,
                                                   std::shared_ptr<AuralinPlateforme::ElementDemarrage> element,
                                                   bool voulue);

    // The launch's reconciliation and each toggle apply one after the other, in the order they came; shared
    // with their tasks, which may outlive the state.
    std::shared_ptr<Tour> tourOuverture_ = std::make_shared<Tour>();

    // ----- end of open at login -----

public:
    // ===== Volume keys =====

    Observable<AutorisationAccessibilite> accessibilite{registre_, AutorisationAccessibilite::nonAccordee};
    Observable<bool> ecouteTouchesActive{registre_, false};
    Observable<bool> touchesPrises{registre_, false};
    Observable<std::optional<ReglageTouches>> dernierReglageTouches{registre_};
    // The levels kept while the keys mute a room.
    Observable<std::unordered_map<Id, double>> niveauxAvantMuet{registre_};
    Observable<std::optional<ProblemeTouches>> problemeTouches{registre_};
    // Speakers that refused a volume lately, which the keys skip.
    Observable<std::unordered_set<Id>> refusVolumeRecents{registre_};

    // Where the keys come from, and whether they can be listened to at all in this session: the X11 display,
    // unless a test puts its own.
    FabriqueSourceTouches sourceTouches = ouvreSourceTouchesX11;
    std::function<bool()> touchesDisponibles = touchesX11Disponibles;

    // Applies the saved option and starts following the decision to take the keys. Started by `lance`.
    void lanceTouches();
    // The option "Volume keys control speakers". Turned on while no X11 display answers, it stays off and the
    // keys are waited for (`accessibilite` is `enAttente`, the first-launch window says why): the display is
    // looked at every second, and the option turns on by itself once it answers.
    void regleTouchesVolume(bool actif);
    // The first-launch window's button: the keys are asked of the display at once, which ends the wait: the
    // option turns on with the keys grabbed, or stays off with the reason logged and shown under its line.
    void demandeAutorisationAccessibilite();
    // That window closed: a wait for the keys ends without them.
    void abandonneDemandeAccessibilite();
    // The keys go back to the desktop.
    void arreteEcouteTouches();
    // A speaker refused a volume: the keys skip it for 10 s.
    void noteRefusVolume(const Id& id);
    // The keys are taken now: the listener runs, the option is on, the followed app plays and a room can be
    // set; nothing once quitting has begun.
    bool touchesAPrendre() const;
    // Every room the keys can set is held muted by them.
    bool muetTouches() const;
    // A taken press, on the main executor.
    void appuiTouche(const AppuiTouche& appui);

private:
    std::vector<PieceTouches> piecesTouches() const;
    ContexteTouches contexteTouches() const;
    std::string nomListe(const Id& id) const;
    bool demarreEcouteTouches();
    // The keys cannot be listened to: the option goes off, with the reason logged and shown under its line.
    void refuseEcouteTouches(const RefusTouches& refus);
    void suisTouches();
    void appliqueDecisionTouches(bool prendre);
    void lanceBattement();
    void arreteBattement();
    void lanceVerificationAccessibilite();
    void arreteVerificationAccessibilite();
    // One look at whether the keys can still, or now, be listened to; true: look again in a second.
    bool verifieAccessibilite();
    // The keys moved under the listener: taken back, or (`abandon`) given up.
    void ecouteDesactivee(bool abandon);
    // The source gave the keys up for good.
    void ecouteAbandonnee(const RefusTouches& refus);
    void finRefusVolume(const Id& id);

    std::unique_ptr<EcouteTouches> ecouteTouches_;
    Suivi suiviTouches_;
    Tache<void> verificationAccessibilite_;
    Tache<void> battementTouches_;
    std::unique_ptr<RetentesVolume> retentesVolume_;
    int appuisTouches_ = 0;

    // ----- end of volume keys -----

public:
    // ===== Previews =====

    // Read instead of the room list, the now-playing state, the permissions and the capture status.
    Observable<std::optional<std::vector<Piece>>> piecesFactices{registre_};
    Observable<std::optional<EtatEnEcoute>> enEcouteFactice{registre_};
    Observable<std::optional<EtatAutorisations>> autorisationsFactices{registre_};
    Observable<std::optional<EtatCapture>> captureFactice{registre_};

    // A state that shows `parametres` and drives nothing: a sender that does nothing, settings in memory
    // only, no statistics read, every log line dropped. Never launched.
    static std::shared_ptr<Etat> apercu(asio::any_io_executor principal, ParametresApercu parametres);
    // Spotify playing with no track yet, no room, the local network probably refused and capture to ask.
    static std::shared_ptr<Etat> apercuPremierLancement(asio::any_io_executor principal);
    // Spotify playing the sample track beside six rooms in every kind of trouble, and one on.
    static std::shared_ptr<Etat> apercuRefus(asio::any_io_executor principal);
    // Nothing playing beside one room that is off.
    static std::shared_ptr<Etat> apercuRienNeJoue(asio::any_io_executor principal);

    bool apercuSeul() const noexcept { return apercuSeul_; }
    // A preview room changes in place: its level when given, its state when given; the other rooms and
    // fields stay. Nothing happens outside a preview, nor for a room that is not among the preview's.
    void modifieFactice(const Id& id, std::optional<double> volume, std::optional<EtatPiece> etat);

private:
    bool apercuSeul_ = false;

    // ----- end of previews -----
};

} // namespace Auralin
