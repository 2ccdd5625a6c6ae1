// The coordinator's chain of jobs, its decisions, the release of a capture and the two stops.

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibelleCompteurs.hpp"
#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Echeance.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <exception>

namespace Auralin {

using namespace std::chrono_literals;

namespace {

// How often the stops look whether the job they wait for has started or ended.
constexpr Duree periodeArret = 20ms;
// At most one line per interval about other apps' streams sent back: a program that opens streams without end
// (or a mixer that keeps moving one onto the capture's sink) must not fill the log.
constexpr Duree intervalleRenvois = 10s;
// At most one account per interval of the running capture's changes of processes: any program can make one by
// connecting under the name of one of the followed app's programs, and an account lists every process
// captured (up to the 32 kept between connections, and those connected).
constexpr Duree intervalleChangements = 10s;
// At most one line per interval about the recording that stopped coming, and one about the frames the sender
// refused: other clients can starve the sound server or the capture's loop thread again and again, and each
// time the server comes back it may hand over at once more than the sender holds.
constexpr Duree intervalleArrets = 10s;

} // namespace

std::shared_ptr<Diffusion> Diffusion::nouvelle(asio::any_io_executor principal,
                                               std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                                               bool captureDejaAccordee, Journal journal, PlateformeDiffusion plateforme) {
    return std::shared_ptr<Diffusion>(new Diffusion(std::move(principal), std::move(envoi), captureDejaAccordee,
                                                    std::move(journal), std::move(plateforme)));
}

Diffusion::Diffusion(asio::any_io_executor principal, std::shared_ptr<AuralinAirPlay::EnvoiAudio> envoi,
                     bool captureDejaAccordee, Journal journal, PlateformeDiffusion plateforme)
    : principal_(std::move(principal)),
      autorisationCapture_(registre_,
                           captureDejaAccordee ? AutorisationCapture::inconnue : AutorisationCapture::aDemander),
      envoi_(std::move(envoi)), journal_(std::move(journal)), plateforme_(std::move(plateforme)),
      renvois_(intervalleRenvois, principal_, [journal = journal_](std::int64_t omis) {
          journal("capture : flux d'autres apps rendus à l'ordinateur : " + LimiteurJournal::texteOmis(omis));
      }),
      changements_(intervalleChangements, principal_, [journal = journal_](std::int64_t omis) {
          journal("capture : changements des processus captés : " + LimiteurJournal::texteOmis(omis));
      }),
      arretsEnregistrement_(intervalleArrets, principal_, [journal = journal_](std::int64_t omis) {
          journal("capture : arrêts de l'enregistrement : " + LimiteurJournal::texteOmis(omis));
      }),
      refusEnvoi_(intervalleArrets, principal_, [journal = journal_](std::int64_t omis) {
          journal("capture : tampon de l'envoi plein : " + LimiteurJournal::texteOmis(omis));
      }) {}

Diffusion::~Diffusion() {
    if (!captureEnCours_) return;
    // Stopping blocks on the sound server: never here, where the last holder lets go.
    auto travail = [capture = std::move(captureEnCours_)]() mutable {
        capture->arrete();
        capture.reset();
    };
    asio::post(reserveDe(FileGlobale::utilitaire), std::move(travail));
}

Tache<void> Diffusion::enFile(Travail travail) {
    ++operationsEnFile_;
    auto precedente = file_;
    file_ = Auralin::lance(principal_, [soi = shared_from_this(), precedente, travail = std::move(travail)] {
        return soi->executeEnFile(precedente, travail);
    });
    return file_;
}

asio::awaitable<void> Diffusion::executeEnFile(Tache<void> precedente, Travail travail) {
    struct Decompte {
        std::int64_t& operations;
        ~Decompte() { --operations; }
    } decompte{operationsEnFile_};
    if (precedente.valide()) {
        try {
            co_await precedente.resultat();
        } catch (...) {
            // The job before failed on its own: this one runs all the same.
        }
    }
    // A permission request and a capture's creation never run side by side.
    while (demandeEnCours_)
        co_await demande_.resultat();
    co_await travail();
}

void Diffusion::demandeReconciliation() {
    if (reconciliationEnAttente_ || fermee_) return;
    reconciliationEnAttente_ = true;
    enFile([this]() -> asio::awaitable<void> {
        reconciliationEnAttente_ = false;
        return reconcilie();
    });
}

asio::awaitable<void> Diffusion::reconcilie() {
    if (fermee_ || arretsEnAttente_ > 0) co_return;
    const auto besoinActuel = besoin();
    const bool voulue = besoinActuel.source && (besoinActuel.allumees || besoinActuel.forcee);
    if (voulue) {
        const auto& source = *besoinActuel.source;
        std::vector<ProcessusAudio> cibles;
        for (const auto& processus : besoinActuel.processus)
            if (source.correspond(processus.pid, processus.bundle)) cibles.push_back(processus);
        Objets objets;
        for (const auto& cible : cibles)
            objets.insert(cible.objet);
        if (captureEnCours_ && captureEnCours_->objets() == objets) co_return;
        if (cibles.empty()) {
            if (captureEnCours_)
                co_await relache(std::exchange(captureEnCours_, nullptr), std::nullopt, "l'app n'a plus de son ouvert",
                                 std::nullopt, true);
            if (capture_().cas() != EtatCapture::Cas::attenteSource) {
                capture_.regle(EtatCapture::attenteSource());
                journal_("capture : « " + source.libelle() +
                         " » n'a pas de son ouvert, elle sera captée dès qu'elle en ouvre un");
            }
            co_return;
        }
        if (echecPour_ == objets && !nouvelEssaiApresSansCycle(cibles, source)) co_return;
        co_await construisCapture(source, std::move(cibles));
        co_return;
    }
    if (!besoinActuel.allumees && !besoinActuel.connexion && !besoinActuel.forcee && envoiDemarre_()) {
        std::optional<std::int64_t> perdues;
        if (captureEnCours_) perdues = captureEnCours_->compteurs().imagesPerdues;
        co_await envoi_->arrete();
        envoiDemarre_.regle(false);
        formatEnvoi_.reset();
        journal_("envoi arrêté : plus aucune pièce allumée");
        co_await relacheSansBesoin(besoinActuel, perdues);
        co_return;
    }
    co_await relacheSansBesoin(besoinActuel, std::nullopt);
}

asio::awaitable<void> Diffusion::relacheSansBesoin(const BesoinDiffusion& besoinActuel,
                                                   std::optional<std::int64_t> perdues) {
    const std::string raison = besoinActuel.source ? "plus aucune pièce allumée" : "aucune source";
    if (captureEnCours_) co_await relache(std::exchange(captureEnCours_, nullptr), std::nullopt, raison, perdues, true);
    capture_.regle(EtatCapture::aucune());
}

asio::awaitable<void> Diffusion::relache(std::shared_ptr<Capture> capture, std::optional<std::string> cible,
                                         std::string raison, std::optional<std::int64_t> perduesAvantArret,
                                         bool oublieSource) {
    const auto perdues = perduesAvantArret.value_or(capture->compteurs().imagesPerdues);
    const auto libelleCible = cible ? *cible : libelleSourceCapturee();
    co_await arrete(capture);
    const auto compteurs = capture->compteurs();
    dernierBilanCapture_.regle(BilanCapture{libelleCible, raison, compteurs, perdues});
    if (oublieSource && !captureEnCours_) regleSourceCapturee(std::nullopt);
    journal_("capture de « " + libelleCible + " » arrêtée (" + raison + "), son rendu à l'ordinateur : " +
             libelle(compteurs) + ", dont " + texteEntier(perdues) + " perdues avant l'arrêt");
}

bool Diffusion::nouvelEssaiApresSansCycle(const std::vector<ProcessusAudio>& cibles, const SourceCapture& source) {
    if (capture_() != EtatCapture::echec(EchecCapture::tap(ErreurCapture::aucunCycle()))) return false;
    const bool sonne = std::any_of(cibles.begin(), cibles.end(), [](const auto& p) { return p.sortEnCours; });
    if (!sonne) {
        silenceDepuisEchecSansCycle_ = true;
        return false;
    }
    if (!silenceDepuisEchecSansCycle_) return false;
    silenceDepuisEchecSansCycle_ = false;
    echecPour_.reset();
    journal_("capture : « " + source.libelle() + " » ressort du son après un échec sans cycle : nouvel essai");
    return true;
}

asio::awaitable<void> Diffusion::arreteTout(Duree attenteMax, std::string raison) {
    ++arretsEnAttente_;
    auto commence = std::make_shared<bool>(false);
    auto arret = enFile([this, commence, raison] { return arretCommence(commence, raison); });
    const auto echeance = echeanceDans(attenteMax);
    while (!*commence) {
        if (HorlogeContinue::now() < echeance) {
            if (!co_await dors(periodeArret)) co_return;
            continue;
        }
        if (abandonneCreation_) {
            journal_(raison + " : la création du tap ne rend pas la main depuis " + libelle(attenteMax) +
                     " (serveur de son sans réponse ?) : abandonnée, l'arrêt passe");
            abandonneCreationEnCours();
        } else {
            journal_(raison + " : opération en cours pas finie en " + libelle(attenteMax) +
                     ", attendue (durée bornée par l'envoi et le serveur de son)");
        }
        break;
    }
    co_await arret.resultat();
}

asio::awaitable<void> Diffusion::arretCommence(std::shared_ptr<bool> commence, std::string raison) {
    *commence = true;
    --arretsEnAttente_;
    co_await arretOrdonne(std::move(raison));
}

void Diffusion::abandonneCreationEnCours() {
    // A copy: the abandon resumes the creation, which clears the field.
    if (auto abandon = abandonneCreation_) abandon();
}

asio::awaitable<void> Diffusion::arretOrdonne(std::string raison) {
    const auto debut = HorlogeContinue::now();
    std::optional<std::int64_t> perdues;
    if (captureEnCours_) perdues = captureEnCours_->compteurs().imagesPerdues;

    if (envoiDemarre_()) {
        co_await envoi_->pause();
        journal_("arrêt 1/3 (" + raison + ") : enceintes tues, tampon vidé, en " +
                 libelle(HorlogeContinue::now() - debut));
    } else {
        journal_("arrêt 1/3 (" + raison + ") : envoi pas démarré, rien à taire");
    }

    const auto debutEnvoi = HorlogeContinue::now();
    co_await envoi_->arrete();
    envoiDemarre_.regle(false);
    formatEnvoi_.reset();
    journal_("arrêt 2/3 : envoi arrêté en " + libelle(HorlogeContinue::now() - debutEnvoi) +
             ", enceintes éteintes et libérées, volumes remis");

    // A job still running beside the quit may commit one more capture meanwhile: it goes too.
    int relachees = 0;
    while (captureEnCours_) {
        co_await relache(std::exchange(captureEnCours_, nullptr), std::nullopt, raison,
                         relachees == 0 ? perdues : std::nullopt, true);
        ++relachees;
    }
    capture_.regle(EtatCapture::aucune());
    const auto total = libelle(HorlogeContinue::now() - debut);
    journal_(relachees == 0 ? "arrêt 3/3 : aucune capture (arrêt complet en " + total + ")"
                            : "arrêt 3/3 : capture arrêtée, son rendu à l'ordinateur (arrêt complet en " + total + ")");
}

asio::awaitable<void> Diffusion::arretePourQuitter(Duree attenteMax) {
    if (fermee_) co_return;
    fermee_ = true;
    const auto echeance = echeanceDans(attenteMax);
    bool annulee = false;
    while (operationsEnFile_ >= 1 && HorlogeContinue::now() < echeance) {
        if (!co_await dors(periodeArret)) {
            // Quitting goes on: the sound must come back whatever became of the caller.
            annulee = true;
            break;
        }
    }
    if (operationsEnFile_ >= 1) {
        if (!annulee)
            journal_("arrêt : opération en cours pas finie en " + libelle(attenteMax) + ", arrêt sans l'attendre");
        abandonneCreationEnCours();
    }
    co_await arretOrdonne("fermeture de l'app");
    arretOrdonneFait_ = true;
}

void Diffusion::regleSourceCapturee(std::optional<SourceCapture> source) {
    if (sourceCapturee_() == source) return;
    sourceCapturee_.regle(std::move(source));
    if (surSourceCapturee) surSourceCapturee();
}

void Diffusion::regleAutorisationCapture(AutorisationCapture autorisation) {
    const bool accordeeMaintenant =
        autorisation == AutorisationCapture::accordee && autorisationCapture_() != AutorisationCapture::accordee;
    autorisationCapture_.regle(autorisation);
    if (accordeeMaintenant && surCaptureAccordee) surCaptureAccordee();
}

std::string Diffusion::libelleSourceCapturee() const {
    const auto& source = sourceCapturee_();
    return source ? source->libelle() : "?";
}

} // namespace Auralin
