// The slow or time-bound work around a capture: its creation under a watchdog, which the stops may abandon;
// the sender's start; recording a failure; the release during a switch; the watch for the first cycle.

#include "app/Etat/Diffusion.hpp"

#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/TexteDuree.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <chrono>

namespace Auralin {

using namespace std::chrono_literals;

namespace {

// The warning in `veilleCreation` writes this delay out as "10 s", so the two must change
// together.
constexpr Duree delaiVeilleCreation = 10s;
constexpr Duree periodePremierCycle = 100ms;
// How long a captured process may sound without any cycle coming.
constexpr Duree sonSansCycleMax = 2s;
// Short, because the measured wait is rounded up to the next look: with `auPlus` at 5 ms, the
// looks fall at about 0, 2, 4 and 6 ms, and giving up comes at the last.
constexpr Duree periodeAttenteCycle = 2ms;

// The room-level error of the sender's refusal: a cancelled request is no room error, and counts as internal.
ErreurPiece erreurPiece(const AuralinAirPlay::ErreurAirPlay& erreur) {
    return ErreurPiece::depuis(erreur).value_or(ErreurPiece(ErreurPiece::Cas::interne));
}

} // namespace

// Runs the blocking start in the background and turns an `ErreurCapture` into a returned value,
// nullopt meaning success. The job holds its own reference, so the capture lives as long as the
// call does.
asio::awaitable<std::optional<ErreurCapture>> Diffusion::lance(std::shared_ptr<Capture> capture, bool ecriture) {
    auto travail = [capture, ecriture]() -> std::optional<ErreurCapture> {
        try {
            capture->lance(ecriture);
            return std::nullopt;
        } catch (const ErreurCapture& erreur) {
            return erreur;
        }
    };
    co_return co_await enArrierePlan(std::move(travail));
}

asio::awaitable<void> Diffusion::arrete(std::shared_ptr<Capture> capture) {
    auto travail = [capture] { capture->arrete(); };
    co_await enArrierePlan(std::move(travail));
}

asio::awaitable<std::optional<ErreurCapture>> Diffusion::lanceLecture(std::shared_ptr<Capture> capture) {
    co_return co_await lance(std::move(capture), true);
}

// The time returned counts from this call, not from the capture's start. The counter is read
// before the deadline, so a zero `auPlus` still gets one look and a cycle arriving just at the
// limit counts.
asio::awaitable<std::optional<Duree>> Diffusion::attendsPremierCycle(std::shared_ptr<Capture> capture, Duree auPlus) {
    const auto debut = HorlogeContinue::now();
    for (;;) {
        if (capture->compteurs().appels != 0) co_return HorlogeContinue::now() - debut;
        if (HorlogeContinue::now() - debut >= auPlus) co_return std::nullopt;
        // The wait is bounded by `auPlus` alone: a cancelled caller still gets its answer, and never spins.
        co_await dorsSansInterruption(periodeAttenteCycle);
    }
}

// Waits for whichever answers first, the creation or `abandonneCreation_`. Nullopt means
// abandoned; a creation that failed comes back as an `IssuePreparation` holding its error. The
// hook sits in a single member, so a second preparation begun before this one ends would replace
// it.
asio::awaitable<std::optional<Diffusion::IssuePreparation>> Diffusion::prepare(std::shared_ptr<Capture> capture,
                                                                              std::vector<std::uint32_t> objets) {
    auto veille = Auralin::lance(principal_, [faible = weak_from_this()] { return veilleCreation(faible); });
    auto reponse = std::make_shared<RepriseUnique<std::optional<IssuePreparation>>>();
    abandonneCreation_ = [reponse] { reponse->reprend(std::nullopt); };
    Auralin::lance(principal_, [capture, objets, reponse, journal = journal_] {
        return creeEnArrierePlan(capture, objets, reponse, journal);
    });
    auto issue = co_await reponse->attends(std::nullopt);
    veille.annule();
    abandonneCreation_ = nullptr;
    co_return issue;
}

// Only warns: the creation goes on and `prepare` keeps waiting. The weak reference keeps a pending
// watch from prolonging the coordinator's life.
asio::awaitable<void> Diffusion::veilleCreation(std::weak_ptr<Diffusion> faible) {
    co_await dors(delaiVeilleCreation);
    // `prepare` cancels the watch once it has its answer, and without this test a quick creation
    // could still be reported as stuck.
    if (co_await estAnnulee()) co_return;
    const auto soi = faible.lock();
    if (!soi) co_return;
    // A permission already granted stays so: a slow creation does not disprove it.
    if (soi->autorisationCapture_() != AutorisationCapture::accordee)
        soi->regleAutorisationCapture(AutorisationCapture::enAttente);
    soi->journal_("ATTENTION capture : la création du tap ne rend pas la main après 10 s. Le serveur de son "
                  "(PulseAudio ou PipeWire) ne répond sans doute plus : vérifiez qu'il tourne (pactl info).");
}

// Holds the capture, the answer and the log, not the coordinator: an abandoned creation outlives its caller.
asio::awaitable<void>
Diffusion::creeEnArrierePlan(std::shared_ptr<Capture> capture, std::vector<std::uint32_t> objets,
                             std::shared_ptr<RepriseUnique<std::optional<IssuePreparation>>> reponse, Journal journal) {
    auto cree = [capture, objets]() -> IssuePreparation {
        try {
            return capture->prepare(objets);
        } catch (const ErreurCapture& erreur) {
            return erreur;
        }
    };
    auto issue = co_await enArrierePlan(std::move(cree));
    // False when the abandon hook answered first; the issue is then dropped, even if it is an
    // error.
    if (reponse->reprend(std::move(issue))) co_return;
    // Too late: the caller went on. What was made is stopped, and the capture dropped, on the utility pool.
    auto detruis = [capture = std::move(capture)]() mutable {
        capture->arrete();
        capture.reset();
    };
    asio::post(reserveDe(FileGlobale::utilitaire), std::move(detruis));
    journal("capture : le tap abandonné a fini par rendre la main ; détruit");
}

// Returns how long the sender took to start, or nullopt once the refusal has been dealt with here:
// capture stopped, failure logged and recorded. The caller has nothing left to undo for that
// capture.
asio::awaitable<std::optional<Duree>> Diffusion::demarreEnvoi(AuralinAirPlay::FormatEntree format,
                                                              std::shared_ptr<Capture> capture,
                                                              const std::vector<std::uint32_t>& objets) {
    const auto t0 = HorlogeContinue::now();
    // Kept outside the handler because C++ forbids `co_await` inside a catch block, and the
    // refusal path has to await the capture's stop.
    std::optional<AuralinAirPlay::ErreurAirPlay> refus;
    try {
        co_await envoi_->demarre(format);
    } catch (const AuralinAirPlay::ErreurAirPlay& erreur) {
        refus = erreur;
    }
    if (!refus) {
        envoiDemarre_.regle(true);
        formatEnvoi_ = format;
        co_return HorlogeContinue::now() - t0;
    }
    co_await arrete(std::move(capture));
    journal_("capture : l'envoi refuse le format " + texteEntier(static_cast<std::int64_t>(format.frequence)) +
             " Hz, " + refus->description());
    echoue(objets, EchecCapture::envoi(erreurPiece(*refus)), false);
    co_return std::nullopt;
}

// Remembers which objects failed, then takes one of two ways: if the previous capture was kept and
// still runs, only the log tells of the failure and the published state stays; otherwise the state
// becomes a failure.
void Diffusion::echoue(const std::vector<std::uint32_t>& objets, EchecCapture echec, bool ancienneGardee) {
    echecPour_ = Objets(objets.begin(), objets.end());
    silenceDepuisEchecSansCycle_ = false;
    // Exactly one of the two causes is present, so no tap error means a sender error. The text is
    // built first because `echec` is moved into the state further down.
    const auto raison = echec.erreurTap() ? echec.erreurTap()->description()
                                          : "l'envoi refuse ce format (" + echec.erreurEnvoi()->code() + ")";
    if (ancienneGardee && captureEnCours_) {
        journal_("capture : nouvelle capture impossible (" + raison + ") ; l'ancienne (« " + libelleSourceCapturee() +
                 " ») est gardée");
        return;
    }
    if (!captureEnCours_) regleSourceCapturee(std::nullopt);
    capture_.regle(EtatCapture::echec(std::move(echec)));
    journal_("capture : échec, " + raison);
}

asio::awaitable<void> Diffusion::relacheEnCours(std::shared_ptr<Capture> capture, std::string raison) {
    if (!captureEnCours_ || captureEnCours_ != capture) co_return;
    // Cleared before the wait, so that whatever runs on the executor during the release no longer
    // finds this capture as the running one.
    captureEnCours_ = nullptr;
    co_await relache(std::move(capture), std::nullopt, std::move(raison), std::nullopt, false);
}

// One watch at a time: a new capture's watch replaces the former. `depuis` is the instant from
// which the logged delay is counted.
void Diffusion::suisPremierCycle(std::shared_ptr<Capture> capture, Instant depuis) {
    if (suiviPremierCycle_.valide()) suiviPremierCycle_.annule();
    suiviPremierCycle_ = Auralin::lance(principal_, [faible = weak_from_this(), capture = std::move(capture), depuis] {
        return surveillePremierCycle(faible, capture, depuis);
    });
}

// Ends at the first cycle, when the capture is no longer the running one, or after two seconds of
// continuous sound without a cycle. The coordinator is locked anew at each look and let go before
// the sleep, so the watch does not keep it alive.
asio::awaitable<void> Diffusion::surveillePremierCycle(std::weak_ptr<Diffusion> faible,
                                                       std::shared_ptr<Capture> capture, Instant depuis) {
    std::optional<Instant> sonneDepuis;
    for (bool premier = true;; premier = false) {
        if (!premier) co_await dors(periodePremierCycle);
        if (co_await estAnnulee()) co_return;
        const auto soi = faible.lock();
        if (!soi || soi->captureEnCours_ != capture) co_return;
        if (capture->compteurs().appels >= 1) {
            soi->notePremierCycle(HorlogeContinue::now() - depuis);
            co_return;
        }
        const auto processus = soi->besoin().processus;
        const bool sonne = std::any_of(processus.begin(), processus.end(), [&](const ProcessusAudio& p) {
            return p.sortEnCours && soi->objetsCaptes_.contains(p.objet);
        });
        // A silent app is no proof of failure, so the count restarts: 1.5 s of sound, one silent
        // look, then sound again needs a full 2 s more.
        if (!sonne) {
            sonneDepuis.reset();
            continue;
        }
        if (!sonneDepuis) {
            sonneDepuis = HorlogeContinue::now();
            // Said only when sound begins after the watch did; an app already sounding at the
            // first look has not just started.
            if (!premier)
                soi->journal_("capture : « " + soi->libelleSourceCapturee() +
                              " » se met à sortir du son, aucun cycle encore : échec si aucun ne vient en " +
                              libelle(sonSansCycleMax));
            continue;
        }
        if (HorlogeContinue::now() - *sonneDepuis < sonSansCycleMax) continue;
        // Queued, not done here, so things may change before it runs; `echoueSansCycle` therefore
        // checks everything again.
        soi->enFile([soi, capture] { return soi->echoueSansCycle(capture); });
        co_return;
    }
}

// An arriving cycle is taken as proof that capture is permitted. The old value is read before the
// update so that the log mentions the permission only when it changes. `apres` is empty when the
// caller has no start instant.
void Diffusion::notePremierCycle(std::optional<Duree> apres) {
    const bool dejaAccordee = autorisationCapture_() == AutorisationCapture::accordee;
    regleAutorisationCapture(AutorisationCapture::accordee);
    std::string ligne = "capture : premier cycle reçu";
    if (apres) ligne += " " + texteMillisecondes(*apres) + " ms après le lancement de la lecture";
    if (!dejaAccordee) ligne += " ; accord de capture noté (des cycles audio arrivent)";
    journal_(ligne);
}

asio::awaitable<void> Diffusion::echoueSansCycle(std::shared_ptr<Capture> capture) {
    if (captureEnCours_ != capture || fermee_ || arretsEnAttente_ != 0) co_return;
    // A cycle may have come between the watch's decision and this turn; the capture then stays.
    if (capture->compteurs().appels != 0) {
        notePremierCycle(std::nullopt);
        co_return;
    }
    // Copied now, since the capture is moved into the release and the failure is recorded only
    // afterwards.
    const std::vector<std::uint32_t> objets(capture->objets().begin(), capture->objets().end());
    captureEnCours_ = nullptr;
    co_await relache(std::move(capture), std::nullopt, "aucun cycle reçu alors qu'une cible sort du son",
                     std::nullopt, true);
    echoue(objets, EchecCapture::tap(ErreurCapture::aucunCycle()), false);
}

} // namespace Auralin
