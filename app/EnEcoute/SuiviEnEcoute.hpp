#pragma once
// The now-playing tracker: follows Spotify, Musique and Podcasts at once and publishes one `EtatEnEcoute`
// saying which of them is the source, what it plays and whether it may be commanded.
//
// Spotify and Musique tell their playback by notifications and answer reads; Podcasts says nothing and is
// followed by its sound alone. A player is open while its MPRIS name has an owner on the session bus; Podcasts
// while its process holds a connection to the sound server, which the owner tells (`noteConnexionsSon`).
// Four things change what the tracker knows: the players' notifications, players opening and closing, sound
// output, and the owner's own requests. Each ends in at most one recalculation and publication, plus re-read
// and artwork tasks; the tracker never polls, apart from the 1 s check of a player whose name went while its
// process still runs.
//
// Everything runs on the executor given (the main executor); every task it starts holds it weakly, and every
// answer that comes back after a wait is checked against the records as they are then (pid, track key,
// notifications meanwhile, cancellation) and dropped when it no longer fits.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/ChoixSourceEnEcoute.hpp"
#include "app/EnEcoute/CommandeAE.hpp"
#include "app/EnEcoute/ConnexionSon.hpp"
#include "app/EnEcoute/DiagnosticApp.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"
#include "app/EnEcoute/EtatApp.hpp"
#include "app/EnEcoute/EtatEnEcoute.hpp"
#include "app/EnEcoute/InfoLecteur.hpp"
#include "app/EnEcoute/LectureAE.hpp"
#include "app/EnEcoute/LectureEnEcoute.hpp"
#include "app/EnEcoute/PilotageEnEcoute.hpp"
#include "app/EnEcoute/PochetteEnEcoute.hpp"
#include "app/EnEcoute/PublicationEnEcoute.hpp"
#include "app/EnEcoute/ServicesEnEcoute.hpp"
#include "app/EnEcoute/SurveillanceSortie.hpp"
#include "app/EnEcoute/TacheSuivie.hpp"
#include "app/EnEcoute/TelechargeurPochettes.hpp"
#include "app/EnEcoute/ValeurAE.hpp"
#include "fondation/Flux.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/LimiteurJournal.hpp"
#include "fondation/Observation.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Auralin {

class SuiviEnEcoute : public std::enable_shared_from_this<SuiviEnEcoute> {
public:
    // How many undelivered states a `flux()` keeps.
    static constexpr std::size_t gardeFlux = 8;
    // The pauses before the successive artwork reads that wait for the player to show the new track.
    static constexpr std::array<Duree, 3> attentesPochette{Duree::zero(), std::chrono::milliseconds(300),
                                                           std::chrono::seconds(1)};
    // The bytes of an artwork read from a player are kept up to this size.
    static constexpr std::size_t taillePochetteMaximale = 0x800000;

    // Builds the tracker and starts it at once. With `surveilleSortieAudio` it watches sound output itself
    // (`services.surveilleSortie`); otherwise its owner tells it through `noteSortieAudio`. The application
    // makes it `automatique`, without its own watch.
    static std::shared_ptr<SuiviEnEcoute> cree(asio::any_io_executor executeur, ServicesEnEcoute services,
                                               ChoixSourceEnEcoute choixSource, bool surveilleSortieAudio);
    // Stops it (`arrete`).
    ~SuiviEnEcoute();
    SuiviEnEcoute(const SuiviEnEcoute&) = delete;
    SuiviEnEcoute& operator=(const SuiviEnEcoute&) = delete;

    // The published state; observed (fondation/Observation.hpp): observers hear only of a different value.
    const EtatEnEcoute& etat() const { return etat_(); }

    // How the source is chosen; observed. A different value is stored and the source chosen again at once;
    // the same value changes nothing.
    const ChoixSourceEnEcoute& choixSource() const { return choixSource_(); }
    void regleChoixSource(ChoixSourceEnEcoute choix);

    // Handed with every command: whether a consent prompt may be shown (nothing asks on Linux).
    bool demandeAutorisationAuxCommandes = true;
    // Called after every publication, on the executor, within the operation that caused it.
    std::function<void(const PublicationEnEcoute&)> surPublication;
    // Receives every event line, for the owner's log.
    std::function<void(const std::string&)> surEvenement;
    // Called after a recalculation that changed `lectures()`.
    std::function<void()> surChangementLectures;

    // The effective playback of each app; an app neither playing nor paused is absent. Not observed.
    const std::map<AppEnEcoute, LectureEnEcoute>& lectures() const { return lectures_; }

    // The current state, then every later publication, keeping the newest `gardeFlux` undelivered; it ends at
    // `arrete` (at once, after the current state, when taken after it).
    Flux<EtatEnEcoute>::Abonnement flux();

    // Reads again every open player whose commands are not known to be allowed (the panel or menu opened).
    void actualise();

    // Pause, play and next for `app`, or for the current source when none is given. Throw `ErreurEnEcoute`:
    // `rienNeJoue` without a source, `pilotageImpossible` for Podcasts, `appFermee` when the app does not run,
    // else the player's error.
    asio::awaitable<void> pause(std::optional<AppEnEcoute> app = std::nullopt);
    asio::awaitable<void> reprend(std::optional<AppEnEcoute> app = std::nullopt);
    asio::awaitable<void> suivant(std::optional<AppEnEcoute> app = std::nullopt);

    // Asks whether the app may be commanded and gives its resulting `PilotageEnEcoute`; throws
    // `ErreurEnEcoute::appFermee` only, when it does not run.
    asio::awaitable<PilotageEnEcoute> demandeAutorisation(AppEnEcoute app);

    // Whether the app has told its playback state since it opened.
    bool aDitSaLecture(AppEnEcoute app) const;

    // The identifiers of the processes that produce sound now (the owner's audio-process watch). Ignored
    // when the tracker watches sound output itself, or once stopped.
    void noteSortieAudio(std::set<std::string> bundles);

    // The processes connected to the sound server now (the owner's audio-process watch): Podcasts runs while
    // one of them is its. Ignored once stopped.
    void noteConnexionsSon(std::vector<ConnexionSon> connexions);

    // The identifiers of the processes that produce sound as the tracker knows them, sorted.
    std::vector<std::string> processusQuiSortent() const;

    // The pid of the app's running instance, from what the bus and the owner last said: a synchronous read of
    // the tracker's own knowledge, never a call.
    std::optional<std::int32_t> processusOuvert(AppEnEcoute app) const;

    // One entry per app, in the order Spotify, Musique, Podcasts.
    std::vector<DiagnosticApp> diagnostic() const;

    // Waits for the reads, then the artwork loads, in flight when it is called.
    asio::awaitable<void> attendsDemarrage();

    // Stops for good: its tasks are cancelled, streams end, later notifications and changes are ignored.
    // Commands, consent requests, the source choice and the diagnostic keep working.
    void arrete();

    // The same, then waits for the end of the tasks it cancelled, as the program's quit does: once it
    // returns, nothing of the tracker still waits on a player or a download.
    asio::awaitable<void> arreteEtAttends();

    // The key of a track without an id of its own: title, artist and album joined with U+001F.
    static std::string cleComposee(const std::optional<std::string>& titre, const std::optional<std::string>& artiste,
                                   const std::optional<std::string>& album);
    // The six reads of a full read, and the two of an artwork check.
    static std::vector<LectureAE> lecturesCompletes(AppEnEcoute app);
    static std::vector<LectureAE> lecturesPochette(AppEnEcoute app);

private:
    SuiviEnEcoute(asio::any_io_executor executeur, ServicesEnEcoute services, ChoixSourceEnEcoute choixSource,
                  bool surveilleSortieAudio);
    void demarre();
    // Where every task of the tracker starts: once the operation that made it has registered it and written
    // its own lines, whichever executor runs it.
    static asio::awaitable<void> apresLOperationCourante();

    // Changes of what runs.
    void notePresence(AppEnEcoute app, std::optional<std::int32_t> pid);
    void presencePrete();
    void appsChangees(bool lancement);
    void relisAppsPlusTard(bool voulu);
    // Notifications.
    void recoit(const InfoLecteur& info, Instant recu);
    // Reads.
    void lanceRelecture(AppEnEcoute app, std::optional<std::string> cause, Duree attente, bool nouvelEssaiSurDelai);
    static asio::awaitable<void> relecture(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app, std::int32_t pid,
                                           std::string cause, Duree attente, int essais, std::uint64_t id);
    static asio::awaitable<std::optional<ErreurEnEcoute>> rafraichit(std::weak_ptr<SuiviEnEcoute> faible,
                                                                     AppEnEcoute app, std::int32_t pid,
                                                                     std::string cause);
    void applique(const std::vector<ValeurAE>& reponses, AppEnEcoute app);
    std::optional<PochetteEnEcoute> pochetteLue(const ValeurAE& valeur);
    // Artwork.
    void lanceChargementPochette(AppEnEcoute app, bool lirePochette, Instant recu);
    void annuleChargementPochette(AppEnEcoute app, const std::string& raison);
    static asio::awaitable<void> suisChargement(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                                std::int32_t pid, std::string cle, std::optional<std::string> titre,
                                                bool lire, std::optional<std::string> url, Instant recu,
                                                std::uint64_t id);
    static asio::awaitable<void> chargePochette(std::weak_ptr<SuiviEnEcoute> faible, AppEnEcoute app,
                                                std::int32_t pid, std::string cle, std::optional<std::string> titre,
                                                bool lire, std::optional<std::string> url, Instant recu);
    bool estCourant(AppEnEcoute app, std::int32_t pid, const std::string& cle) const;
    // Playback, choice and publication.
    void recalcule(const std::string& cause, Instant recu);
    std::optional<LectureEnEcoute> lectureEffective(AppEnEcoute app) const;
    bool sortDuSon(AppEnEcoute app) const;
    // The keys of the apps that produce sound now, in their order.
    std::vector<std::string> appsQuiSortent() const;
    static std::string ligneSortie(const std::vector<std::string>& cles, std::size_t nombre, std::string_view fin);
    void sortieChangee();
    std::optional<AppEnEcoute> choisitSource(const std::map<AppEnEcoute, LectureEnEcoute>& lectures) const;
    EtatEnEcoute construit(std::optional<AppEnEcoute> app, const std::map<AppEnEcoute, LectureEnEcoute>& lectures) const;
    void publie(EtatEnEcoute nouveau, const std::string& cause, Instant recu);
    // Commands and consent.
    asio::awaitable<void> commande(CommandeAE commande, std::optional<AppEnEcoute> app);
    void noteAutorisee(AppEnEcoute app);
    void notePilotage(AppEnEcoute app, const ErreurEnEcoute& erreur);

    void ecris(const std::string& ligne) const;
    LimiteurJournal& journalNotifications(AppEnEcoute app, const std::string& mot);
    // Joined with ", ", as the lines list apps.
    static std::string joint(const std::vector<std::string>& parties);
    EtatApp& record(AppEnEcoute app) { return apps_.at(app); }
    const EtatApp& record(AppEnEcoute app) const { return apps_.at(app); }

    RegistreObservation registre_;
    Observable<EtatEnEcoute> etat_{registre_, EtatEnEcoute::rienNeJoue()};
    Observable<ChoixSourceEnEcoute> choixSource_;

    asio::any_io_executor executeur_;
    ServicesEnEcoute services_;
    std::map<AppEnEcoute, LectureEnEcoute> lectures_;
    std::map<AppEnEcoute, EtatApp> apps_;
    bool surveilleSortieAudio_;
    std::set<std::string> sortieExterne_;
    std::uint64_t compteurLecture_ = 0;
    std::optional<AppEnEcoute> sourceRetenue_;
    // Shared with the downloads under way, which finish their bookkeeping even if the tracker goes.
    std::shared_ptr<TelechargeurPochettes> telechargeur_;
    std::unique_ptr<SurveillanceSortie> sortieAudio_;
    // The notifications' and the bus players' deliveries, while started.
    std::shared_ptr<void> recepteur_;
    std::shared_ptr<void> observationApps_;
    // What runs, as the bus and the owner last said: the cache behind `processusOuvert`.
    std::map<AppEnEcoute, std::int32_t> pidsBus_;
    std::vector<ConnexionSon> connexionsSon_;
    // The bus's first complete reading is in: until then no change of what runs is looked at.
    bool presenceConnue_ = false;
    Flux<EtatEnEcoute> flux_{EtatEnEcoute::rienNeJoue()};
    std::map<AppEnEcoute, TacheSuivie> relectures_;
    std::map<AppEnEcoute, TacheSuivie> chargementsPochette_;
    std::uint64_t compteurTaches_ = 0;
    // One notification line a second per app and per word: a player that floods its changes cannot fill the
    // log, and a pause followed at once by a play still shows both.
    std::map<std::pair<AppEnEcoute, std::string>, LimiteurJournal> journauxNotifications_;
    std::optional<Tache<void>> relectureApps_;
    int relecturesApps_ = 0;
    bool estArrete_ = false;
};

} // namespace Auralin
