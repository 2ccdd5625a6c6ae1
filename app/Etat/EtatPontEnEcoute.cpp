// The bridge between the now-playing tracker and the state: the tracker's reports drive the source choice,
// the playing flag, the resume and the broadcast; the captured app is imposed on the tracker; the player
// commands and what plays reach the log, titles masked.

#include "app/Etat/Etat.hpp"

#include "app/Etat/JournalEnEcoute.hpp"

#include "app/CaptureApp/SurveillanceSortieAudio.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "fondation/FileGlobale.hpp"
#include "plateforme/BusSession.hpp"

#include <utility>

namespace Auralin {

// Creates the tracker, stores it in the state and subscribes to its reports; each change in
// playing then runs through reagisAuxLectures. Control also goes the other way: alignEnEcoute
// imposes the captured app on the tracker, and the player commands share commandeEnEcoute, which
// records a refusal or clears the last one. The getters put simulated values first, then the
// tracker, then a neutral answer. The tracker pointer may be null, so it is tested before use.
// Coroutines that wait on the tracker copy that pointer, and the commands also hold the state
// until they end.
void Etat::lanceEnEcoute() {
    auto suivi = SuiviEnEcoute::cree(principal_, servicesEnEcoute(), ChoixSourceEnEcoute::automatique(),
                                     /*surveilleSortieAudio=*/false);
    suiviEnEcoute.modifie([&](std::shared_ptr<SuiviEnEcoute>& champ) { champ = suivi; });
    const std::weak_ptr<Etat> faible = weak_from_this();
    // The state owns the tracker, so a callback that held the state strongly would close an
    // ownership cycle and neither would be destroyed.
    suivi->surChangementLectures = [faible] {
        if (const auto etat = faible.lock()) etat->reagisAuxLectures();
    };
    suivi->surEvenement = [faible](const std::string& ligne) {
        if (const auto etat = faible.lock()) etat->note("en écoute (évènement) : " + ligne);
    };
    // The tracker was created without its own watch on sound output, so the state hands it the
    // current outputs here, before the first reaction. This needs the tracker already stored,
    // since noteSortieAudioEnEcoute returns at once without one.
    noteSortieAudioEnEcoute();
    reagisAuxLectures();
    alignEnEcoute();
    // Only logs what plays, each summary once; the reactions come through the callbacks above. It holds only
    // its subscription: the stream ends when the tracker is stopped or goes with the state, and so does the
    // task, where holding the tracker would keep both alive through the stream's own wait.
    Auralin::lance(principal_, [faible, abonnement = suivi->flux()]() mutable -> asio::awaitable<void> {
        std::string dernier;
        while (auto etat = co_await abonnement.prochain()) {
            auto resume = resumeMasque(*etat);
            // Compared after masking: two states that differ only in what the mask hides give one
            // log line.
            if (resume == dernier) continue;
            if (const auto vivant = faible.lock()) vivant->note("en écoute : " + resume);
            dernier = std::move(resume);
        }
    });
}

ServicesEnEcoute Etat::servicesEnEcoute() const {
    // A factory set on the platform replaces the whole set of services, so the session bus is not
    // opened in that case.
    if (plateforme_.enEcoute) return plateforme_.enEcoute(principal_);
    return ServicesEnEcoute::reels(
        AuralinPlateforme::BusSession::ouvre(), principal_, reserveDe(FileGlobale::initieeParUtilisateur).get_executor(),
        TableIdentites::standard(), [principal = principal_] { return SurveillanceSortieAudio::pourLeSuivi(principal); },
        journal_);
}

// The order matters: examineReprise reads the source and the playing flag, so both are brought up
// to date before it, and the broadcast is asked to reconcile once all of them have settled.
void Etat::reagisAuxLectures() {
    majSourceAuto();
    majLecture();
    majAilleurs();
    examineReprise();
    diffusion_->demandeReconciliation();
}

void Etat::alignEnEcoute() {
    const auto& suivi = suiviEnEcoute();
    if (!suivi) return;
    // This follows the app really captured, not the one chosen: a chosen source whose capture has
    // not begun imposes nothing yet.
    const auto capturee = appSuivieDe(sourceCapturee());
    if (capturee) {
        const auto choix = ChoixSourceEnEcoute::forcee(Auralin::appEnEcoute(*capturee));
        // An unchanged choice stops here, so repeated calls neither disturb the tracker nor repeat
        // the log line.
        if (suivi->choixSource() == choix) return;
        suivi->regleChoixSource(choix);
        note("en écoute : source imposée « " + std::string(bundle(*capturee)) + " » (l'app captée)");
    } else if (!suivi->choixSource().estAutomatique()) {
        suivi->regleChoixSource(ChoixSourceEnEcoute::automatique());
        note("en écoute : source automatique (aucune app suivie captée)");
    }
}

asio::awaitable<void> Etat::arreteEnEcoute() {
    // The copied pointer keeps the tracker alive until its stop has finished, even if the field
    // changes during the wait.
    if (const auto suivi = suiviEnEcoute()) co_await suivi->arreteEtAttends();
}

EtatEnEcoute Etat::enEcoute() const {
    if (const auto& factice = enEcouteFactice()) return *factice;
    if (const auto& suivi = suiviEnEcoute()) return suivi->etat();
    return EtatEnEcoute::rienNeJoue();
}

std::optional<ChoixSourceEnEcoute> Etat::choixEnEcoute() const {
    if (const auto& suivi = suiviEnEcoute()) return suivi->choixSource();
    return std::nullopt;
}

std::optional<AppSuivie> Etat::appEnEcoute() const {
    const auto etat = enEcoute();
    if (!etat.source()) return std::nullopt;
    return appSuivie(etat.source()->app);
}

EtatAutorisations Etat::autorisations() const {
    if (const auto& factices = autorisationsFactices()) return *factices;
    EtatAutorisations autorisations;
    // Deduced rather than queried: a room seen once proves access; none seen once the wait is over
    // suggests a refusal; before that, the answer stays pending.
    autorisations.reseauLocal = premierePieceVue()     ? AutorisationReseauLocal::accordee
                                : attenteReseauFinie() ? AutorisationReseauLocal::probablementRefusee
                                                       : AutorisationReseauLocal::enAttente;
    autorisations.capture = diffusion_->autorisationCapture();
    const auto etat = enEcoute();
    // Without a source, or with control in some state other than to-ask or refused, the field
    // keeps its default value.
    if (const auto& source = etat.source()) {
        if (source->pilotage == PilotageEnEcoute::aDemander)
            autorisations.pilotage = AutorisationPilotage::aDemander(appSuivie(source->app));
        else if (source->pilotage == PilotageEnEcoute::refuse)
            autorisations.pilotage = AutorisationPilotage::refusee(appSuivie(source->app));
    }
    autorisations.accessibilite = accessibilite();
    return autorisations;
}

void Etat::actualiseEnEcoute() {
    if (const auto& suivi = suiviEnEcoute()) suivi->actualise();
}

asio::awaitable<void> Etat::pauseLecture() {
    co_await commandeEnEcoute("pause", [](SuiviEnEcoute& suivi) { return suivi.pause(); });
}

asio::awaitable<void> Etat::reprendLecture() {
    co_await commandeEnEcoute("reprise", [](SuiviEnEcoute& suivi) { return suivi.reprend(); });
}

asio::awaitable<void> Etat::suivant() {
    co_await commandeEnEcoute("suivant", [](SuiviEnEcoute& suivi) { return suivi.suivant(); });
}

asio::awaitable<void> Etat::commandeEnEcoute(std::string nom,
                                             std::function<asio::awaitable<void>(SuiviEnEcoute&)> action) {
    const auto suivi = suiviEnEcoute();
    if (!suivi || arretCommence()) co_return;
    // Holds the state across the wait, because the lines after it still write to its fields and
    // its log.
    const auto garde = shared_from_this();
    std::optional<ErreurEnEcoute> erreur;
    // Only ErreurEnEcoute counts as a refusal to record; another exception goes on to the caller
    // and skips both the recorded error and the log line.
    try {
        auto envoi = action(*suivi);
        co_await std::move(envoi);
    } catch (const ErreurEnEcoute& refus) {
        erreur = refus;
    }
    // Set on success too: an empty value clears the error left by an earlier command.
    erreurEnEcoute.regle(erreur);
    note("en écoute : " + nom + (erreur ? " refusée, " + libelleJournal(*erreur) : std::string(" envoyée")));
}

asio::awaitable<void> Etat::demandeAutorisationCapture() {
    if (arretCommence() || piecesFactices()) co_return;
    const auto garde = shared_from_this();
    co_await diffusion_->demandeAutorisation();
}

asio::awaitable<void> Etat::demandeAutorisationPilotage() {
    const auto etat = enEcoute();
    if (!etat.source()) co_return;
    // Copied before the wait, so the request and its log line name the same app even if the source
    // changes meanwhile.
    const auto app = etat.source()->app;
    const auto suivi = suiviEnEcoute();
    if (!suivi || arretCommence()) co_return;
    const auto garde = shared_from_this();
    const auto debut = "en écoute : autorisation de piloter « " + std::string(valeurBrute(app)) + " » : ";
    std::optional<PilotageEnEcoute> pilotage;
    std::optional<ErreurEnEcoute> erreur;
    try {
        auto demande = suivi->demandeAutorisation(app);
        pilotage = co_await std::move(demande);
    } catch (const ErreurEnEcoute& refus) {
        erreur = refus;
    }
    erreurEnEcoute.regle(erreur);
    // Without an error the wait has returned a value, so pilotage is filled whenever it is read
    // here.
    note(debut + (erreur ? libelleJournal(*erreur) : std::string(valeurBrute(*pilotage))));
}

} // namespace Auralin
