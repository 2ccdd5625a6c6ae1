#pragma once
// The broadcast coordinator: decides whether the followed app's sound is captured and sent, and carries each
// decision out, one at a time, in a serial chain of jobs on the main executor.
//
// The state asks it to reconcile after every change that can alter what the broadcast needs
// (`demandeReconciliation`); a reconciliation reads the need (`besoin`) and builds, retargets or releases the
// capture and starts or stops the sender. Stopping is ordered: the speakers are silenced, the sender stopped,
// then the capture released, so that the app is heard again on this computer only once the speakers are quiet.
//
// Everything here runs on the main executor. Blocking capture calls hop to the user-initiated pool
// (`enArrierePlan`); a capture is always stopped there, never by its release on the main executor. A capture's
// creation that never returns can be abandoned by the stops; its late answer is then stopped and dropped on the
// utility pool.
//
// Made with `nouvelle`: jobs hold the coordinator, its watches hold it weakly.

#include "app/CaptureApp/Capture.hpp"
#include "app/CaptureApp/ErreurCapture.hpp"
#include "app/CaptureApp/ProcessusAudio.hpp"
#include "app/Etat/AutorisationCapture.hpp"
#include "app/Etat/BesoinDiffusion.hpp"
#include "app/Etat/BilanCapture.hpp"
#include "app/Etat/EchecCapture.hpp"
#include "app/Etat/EtatCapture.hpp"
#include "app/Etat/PlateformeDiffusion.hpp"
#include "app/Etat/SourceCapture.hpp"

#include "airplay/Contrat/EnvoiAudio.hpp"
#include "airplay/Contrat/FormatEntree.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/LimiteurJournal.hpp"
#include "fondation/Observation.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Auralin {

class Diffusion final : public std::enable_shared_from_this<Diffusion> {
public:
    using Journal = std::function<void(const std::string&)>;

    // Only stores: starts nothing, calls nothing. `captureDejaAccordee`: a capture of an earlier run was fed.
    static std::shared_ptr<Diffusion> nouvelle(asio::any_io_executor principal,
                                               std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                                               bool captureDejaAccordee, Journal journal,
                                               PlateformeDiffusion plateforme = {});
    // A capture still held is stopped on the utility pool.
    ~Diffusion();
    Diffusion(const Diffusion&) = delete;
    Diffusion& operator=(const Diffusion&) = delete;

    // Observed: reading registers the observation; a write notifies only a different value.
    const EtatCapture& capture() const { return capture_(); }
    const std::optional<SourceCapture>& sourceCapturee() const { return sourceCapturee_(); }
    bool envoiDemarre() const { return envoiDemarre_(); }
    const std::optional<BilanCapture>& dernierBilanCapture() const { return dernierBilanCapture_(); }
    AutorisationCapture autorisationCapture() const { return autorisationCapture_(); }

    // Installed by the state right after construction, each holding it weakly; main executor.
    std::function<BesoinDiffusion()> besoin = [] { return BesoinDiffusion::rien(); };
    std::function<void()> surSourceCapturee;  // after each change of sourceCapturee
    std::function<void()> surCaptureAccordee; // when autorisationCapture becomes accordee

    // The running capture, read for its counters; null when none runs.
    const Capture* captureEnCours() const noexcept { return captureEnCours_.get(); }
    // Logs what the running capture's recording missed since the last look, which no later line would tell
    // before the capture's release: the frames that the sound server skipped (music the rooms will not hear),
    // and the recording that stopped coming (the rooms get silence), once it is seen stopped and again when
    // it comes back, with how long; and the frames the sender refused (its buffer full), once the refusals
    // have ended. Called at each look of the state's silence loop.
    void surveilleEnregistrement();
    // The tail of the chain: its end is the end of every job queued so far (invalid when nothing was queued).
    const Tache<void>& file() const noexcept { return file_; }
    // The processes of the last failed attempt are tried again at the next reconciliation.
    void oublieEchec() noexcept { echecPour_.reset(); }

    // One reconciliation behind the jobs in flight; requests made while one waits are absorbed by it.
    void demandeReconciliation();
    // Stops everything in order behind the job in flight, waiting at most `attenteMax` for that job before
    // abandoning a capture's creation that does not return. Returns at once when its caller is cancelled (the
    // stop still runs).
    asio::awaitable<void> arreteTout(Duree attenteMax, std::string raison);
    // Closes the coordinator for good, waits at most `attenteMax` for the jobs in flight, then stops
    // everything in order. A second call returns at once; a cancelled caller stops waiting for the jobs and
    // goes on with the ordered stop at once.
    asio::awaitable<void> arretePourQuitter(Duree attenteMax);
    // Asks the sound server for the right to capture and records the answer; one at a time, never beside a
    // capture's creation.
    asio::awaitable<void> demandeAutorisation();

    // Runs the blocking `travail` on the user-initiated pool; gives its value back on the caller's executor.
    template <typename Travail>
    static asio::awaitable<std::invoke_result_t<Travail&>> enArrierePlan(Travail travail) {
        return surFileGlobale(FileGlobale::initieeParUtilisateur, std::move(travail));
    }

private:
    using Objets = std::set<std::uint32_t>;
    using IssuePreparation = std::variant<std::string, ErreurCapture>;
    using Travail = std::function<asio::awaitable<void>()>;

    Diffusion(asio::any_io_executor principal, std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
              bool captureDejaAccordee, Journal journal, PlateformeDiffusion plateforme);

    // The chain.
    Tache<void> enFile(Travail travail);
    asio::awaitable<void> executeEnFile(Tache<void> precedente, Travail travail);

    // Decisions and stops.
    asio::awaitable<void> reconcilie();
    asio::awaitable<void> relacheSansBesoin(const BesoinDiffusion& besoin, std::optional<std::int64_t> perdues);
    asio::awaitable<void> relache(std::shared_ptr<Capture> capture, std::optional<std::string> cible,
                                  std::string raison, std::optional<std::int64_t> perduesAvantArret,
                                  bool oublieSource);
    bool nouvelEssaiApresSansCycle(const std::vector<ProcessusAudio>& cibles, const SourceCapture& source);
    asio::awaitable<void> arretOrdonne(std::string raison);
    asio::awaitable<void> arretCommence(std::shared_ptr<bool> commence, std::string raison);
    void abandonneCreationEnCours();

    // Building a capture.
    asio::awaitable<void> construisCapture(SourceCapture source, std::vector<ProcessusAudio> cibles);
    // `dit`: whether its success goes to the log (the account of the processes went there).
    asio::awaitable<bool> changeDansLeMemeTap(std::shared_ptr<Capture> capture, const SourceCapture& source,
                                              const std::vector<ProcessusAudio>& cibles, bool dit);
    asio::awaitable<void> valide(std::shared_ptr<Capture> capture, const SourceCapture& source,
                                 const std::vector<ProcessusAudio>& cibles, Instant lancement,
                                 std::string parenthese, std::optional<std::string> bascule);

    // Preparing, starting, watching.
    asio::awaitable<std::optional<IssuePreparation>> prepare(std::shared_ptr<Capture> capture,
                                                             std::vector<std::uint32_t> objets);
    asio::awaitable<std::optional<Duree>> demarreEnvoi(AuralinAirPlay::FormatEntree format,
                                                       std::shared_ptr<Capture> capture,
                                                       const std::vector<std::uint32_t>& objets);
    void echoue(const std::vector<std::uint32_t>& objets, EchecCapture echec, bool ancienneGardee);
    asio::awaitable<void> relacheEnCours(std::shared_ptr<Capture> capture, std::string raison);
    void suisPremierCycle(std::shared_ptr<Capture> capture, Instant depuis);
    void notePremierCycle(std::optional<Duree> apres);
    asio::awaitable<void> echoueSansCycle(std::shared_ptr<Capture> capture);
    asio::awaitable<std::optional<ErreurCapture>> lanceLecture(std::shared_ptr<Capture> capture);
    asio::awaitable<std::optional<Duree>> attendsPremierCycle(std::shared_ptr<Capture> capture, Duree auPlus);
    asio::awaitable<void> interrogeAutorisation();
    // Other apps' streams that a capture sent back to the computer, in the log.
    void suisRenvois(Capture& capture);
    void noteRenvoi(const std::string& qui);
    // What the running capture's recording missed, in the log.
    void noteSauts(const CompteursCapture& compteurs);
    void noteArrets(const CompteursCapture& compteurs);
    void noteRefus(const CompteursCapture& compteurs);

    static asio::awaitable<std::optional<ErreurCapture>> lance(std::shared_ptr<Capture> capture, bool ecriture);
    static asio::awaitable<void> arrete(std::shared_ptr<Capture> capture);
    static asio::awaitable<void> surveillePremierCycle(std::weak_ptr<Diffusion> faible,
                                                       std::shared_ptr<Capture> capture, Instant depuis);
    static asio::awaitable<void> veilleCreation(std::weak_ptr<Diffusion> faible);
    static asio::awaitable<void> veilleAutorisation(std::weak_ptr<Diffusion> faible);
    static asio::awaitable<void> creeEnArrierePlan(std::shared_ptr<Capture> capture,
                                                   std::vector<std::uint32_t> objets,
                                                   std::shared_ptr<RepriseUnique<std::optional<IssuePreparation>>>
                                                       reponse,
                                                   Journal journal);

    // The observed fields' writes that call back.
    void regleSourceCapturee(std::optional<SourceCapture> source);
    void regleAutorisationCapture(AutorisationCapture autorisation);
    std::string libelleSourceCapturee() const;

    asio::any_io_executor principal_;
    RegistreObservation registre_;
    Observable<EtatCapture> capture_{registre_, EtatCapture::aucune()};
    Observable<std::optional<SourceCapture>> sourceCapturee_{registre_};
    Observable<bool> envoiDemarre_{registre_, false};
    Observable<std::optional<BilanCapture>> dernierBilanCapture_{registre_};
    Observable<AutorisationCapture> autorisationCapture_;

    std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi_;
    Journal journal_;
    PlateformeDiffusion plateforme_;
    LimiteurJournal renvois_;
    // The accounts of the running capture's changes of processes.
    LimiteurJournal changements_;
    // The lines about the recording that stopped coming, and about the frames the sender refused.
    LimiteurJournal arretsEnregistrement_;
    LimiteurJournal refusEnvoi_;

    bool demandeEnCours_ = false;
    Tache<void> demande_; // the permission request in flight, which the chain waits for
    std::shared_ptr<Capture> captureEnCours_;
    // What the log already said of the running capture's recording: the frames skipped, and the stops that
    // ended (told, or left out by the rate limit) with how long they lasted, and whether the stop going on
    // was told; the frames the sender refused as far as the last look, and those of the refusals going on
    // (seen at each look since the last that saw none), not told yet.
    struct NotesEnregistrement {
        std::int64_t sauts = 0;
        std::int64_t arrets = 0;
        Duree dureeArrets{};
        bool arretDit = false;
        std::int64_t refusees = 0;
        std::int64_t refuseesEnCours = 0;
    };
    NotesEnregistrement notesEnregistrement_;
    Objets objetsCaptes_;
    std::optional<AuralinAirPlay::FormatEntree> formatEnvoi_;
    Tache<void> file_;
    std::int64_t operationsEnFile_ = 0;
    bool reconciliationEnAttente_ = false;
    std::optional<Objets> echecPour_;
    bool silenceDepuisEchecSansCycle_ = false;
    Tache<void> suiviPremierCycle_;
    bool fermee_ = false;
    bool arretOrdonneFait_ = false;
    std::int64_t arretsEnAttente_ = 0;
    std::function<void()> abandonneCreation_;
};

} // namespace Auralin
