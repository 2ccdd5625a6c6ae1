// The keyboard's volume keys driving the rooms' volume.

#include "app/Etat/Etat.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "app/Etat/DecisionTouches.hpp"
#include "app/Etat/PlanAppuiTouche.hpp"
#include "app/Etat/TextesFixes.hpp"
#include "app/Etat/VerificationAccessibilite.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>

#include <algorithm>

namespace Auralin {

namespace {

// Time between two beats sent to the listener while the keys are taken.
constexpr Duree periodeBattement = std::chrono::milliseconds(250);
constexpr Duree intervalleAccessibilite = std::chrono::seconds(1);

std::string ligneTouches(const std::string& suite) {
    return "touches de volume : " + suite;
}

// What a source's refusal or abandon means, for the log.
std::string raisonRefus(const RefusTouches& refus) {
    std::string raison;
    switch (refus.cause) {
    case RefusTouches::Cause::sessionSansX11:
        raison = "pas d'affichage X11 dans cette session";
        break;
    case RefusTouches::Cause::touchesTenues:
        raison = "un autre programme tient les touches";
        break;
    case RefusTouches::Cause::connexionPerdue:
        raison = "connexion à l'affichage X11 perdue";
        break;
    }
    return refus.detail.empty() ? raison : raison + " : " + refus.detail;
}

} // namespace

// Reduces the rooms to what the key decisions need. Only the `allumee` case counts as on; a room
// in any other state is passed on as off.
std::vector<PieceTouches> Etat::piecesTouches() const {
    std::vector<PieceTouches> pieces;
    for (const auto& piece : this->pieces())
        pieces.push_back({piece.id, piece.nom, piece.etat.cas() == EtatPiece::Cas::allumee, piece.volume});
    return pieces;
}

// One snapshot of what the decision to take the keys depends on. suisTouches evaluates the
// decision under `suivre`, so a new condition has to be read here to take part in it.
ContexteTouches Etat::contexteTouches() const {
    return {arretCommence(),  ecouteTouchesActive(), preferences_->touchesVolume(),
            lectureEnCours(), piecesTouches(),       refusVolumeRecents()};
}

bool Etat::touchesAPrendre() const {
    return Auralin::touchesAPrendre(contexteTouches());
}

bool Etat::muetTouches() const {
    return Auralin::muetTouches(piecesTouches(), refusVolumeRecents(), niveauxAvantMuet());
}

// A room that has left the list still gets a name, through nomDe; a listed room without a name
// gets the fixed text for nameless rooms.
std::string Etat::nomListe(const Id& id) const {
    const auto liste = pieces();
    const auto piece = std::find_if(liste.begin(), liste.end(), [&](const Piece& p) { return p.id == id; });
    if (piece == liste.end()) return nomDe(id);
    return piece->nom ? *piece->nom : Texte::pieceSansNom();
}

// At launch the display is only probed to set the shown grant; the stored option alone decides
// whether the listener starts. suisTouches runs in either case, so ticking the option later needs
// only a listener: the watch on the decision is already in place.
void Etat::lanceTouches() {
    const bool disponible = touchesDisponibles();
    accessibilite.regle(disponible ? AutorisationAccessibilite::accordee
                                   : AutorisationAccessibilite::nonAccordee);
    if (!preferences_->touchesVolume()) {
        note(ligneTouches(std::string("option décochée (affichage X11 ") +
                          (disponible ? "joignable" : "injoignable") + ")"));
    } else if (demarreEcouteTouches()) {
        // Without a display the source refuses, and the refusal says why under the option's line.
        note(ligneTouches("option cochée, écoute active au lancement"));
    }
    suisTouches();
}

void Etat::regleTouchesVolume(bool actif) {
    if (arretCommence()) return;
    // In preview mode the option is stored and nothing else happens: no display probe, no
    // listener, no log line.
    if (apercuSeul_) {
        preferences_->regleTouchesVolume(actif);
        return;
    }
    if (actif) {
        if (ecouteTouches_) return;
        problemeTouches.regle(std::nullopt);
        // Without a display the option is not stored yet. The periodic check keeps probing, and
        // the `active` branch of verifieAccessibilite stores it and starts the listener.
        if (!touchesDisponibles()) {
            accessibilite.regle(AutorisationAccessibilite::enAttente);
            note(ligneTouches("affichage X11 injoignable ; option laissée décochée, fenêtre d'explication, "
                              "affichage relu chaque seconde"));
            lanceVerificationAccessibilite();
            return;
        }
        accessibilite.regle(AutorisationAccessibilite::accordee);
        // Stored before the start because a refused start writes false again in
        // refuseEcouteTouches; the other order would leave the option ticked with no listener.
        preferences_->regleTouchesVolume(true);
        if (demarreEcouteTouches()) note(ligneTouches("option cochée, écoute active"));
        return;
    }
    const auto avant = accessibilite();
    arreteEcouteTouches();
    problemeTouches.regle(std::nullopt);
    preferences_->regleTouchesVolume(false);
    // Unticking also ends a pending wait, and the grant then goes back to what the display answers
    // now. Outside a wait the grant is left as it was.
    if (avant == AutorisationAccessibilite::enAttente)
        accessibilite.regle(touchesDisponibles() ? AutorisationAccessibilite::accordee
                                                 : AutorisationAccessibilite::nonAccordee);
    note(ligneTouches("option décochée, écoute coupée ; les touches vont au système"));
}

void Etat::demandeAutorisationAccessibilite() {
    // Only while the keys are waited for: the window's button changes nothing once the wait has ended.
    if (arretCommence() || accessibilite() != AutorisationAccessibilite::enAttente) return;
    const bool disponible = touchesDisponibles();
    note(ligneTouches(std::string("saisie des touches demandée à l'affichage X11 (") +
                      (disponible ? "joignable" : "injoignable") + ")"));
    // The answer is settled here, so the periodic check ends first; a successful
    // demarreEcouteTouches launches a new one.
    arreteVerificationAccessibilite();
    if (!disponible) {
        accessibilite.regle(AutorisationAccessibilite::nonAccordee);
        refuseEcouteTouches({RefusTouches::Cause::sessionSansX11, {}});
        return;
    }
    accessibilite.regle(AutorisationAccessibilite::accordee);
    preferences_->regleTouchesVolume(true);
    // A refusal of the grab logs its own reason and shows it under the option's line.
    if (demarreEcouteTouches()) note(ligneTouches("touches saisies ; option cochée, écoute active"));
}

// Ends the wait without storing the option. Outside `enAttente` the call does nothing, so closing
// the window after a successful grab does not undo it.
void Etat::abandonneDemandeAccessibilite() {
    if (accessibilite() != AutorisationAccessibilite::enAttente) return;
    accessibilite.regle(AutorisationAccessibilite::nonAccordee);
    // With a listener running the check goes on, since verifieAccessibilite also takes the
    // listener's existence into account.
    if (!ecouteTouches_) arreteVerificationAccessibilite();
    note(ligneTouches("fenêtre fermée sans affichage X11 ; option laissée décochée"));
}

// Returns true when a listener runs at the end, including one that was already running. On false,
// refuseEcouteTouches has already unticked the option, published the problem and logged the
// reason, so callers log only the success.
bool Etat::demarreEcouteTouches() {
    if (ecouteTouches_) return true;
    // The state owns the listener and the listener holds these callbacks: strong pointers here
    // would form a cycle that keeps both alive.
    const std::weak_ptr<Etat> faible = weak_from_this();
    EcouteTouches::Rappels rappels;
    rappels.surAppui = [faible](const AppuiTouche& appui) {
        if (const auto etat = faible.lock()) etat->appuiTouche(appui);
    };
    rappels.surReactivation = [faible](bool abandon) {
        if (const auto etat = faible.lock()) etat->ecouteDesactivee(abandon);
    };
    rappels.surAbandon = [faible](const RefusTouches& refus) {
        if (const auto etat = faible.lock()) etat->ecouteAbandonnee(refus);
    };
    auto demarree = EcouteTouches::demarre(principal_, sourceTouches, std::move(rappels));
    if (const auto* refus = std::get_if<RefusTouches>(&demarree)) {
        refuseEcouteTouches(*refus);
        return false;
    }
    ecouteTouches_ = std::get<std::unique_ptr<EcouteTouches>>(std::move(demarree));
    ecouteTouchesActive.regle(true);
    problemeTouches.regle(std::nullopt);
    // Applied at once so that the new listener knows whether to hold the keys, without waiting for
    // the re-evaluation that suisTouches posts to the executor.
    appliqueDecisionTouches(touchesAPrendre());
    lanceVerificationAccessibilite();
    return true;
}

// Common end of a start that did not succeed. There is no listener to stop here, unlike in
// ecouteAbandonnee, so only the option, the shown problem and the log change.
void Etat::refuseEcouteTouches(const RefusTouches& refus) {
    preferences_->regleTouchesVolume(false);
    problemeTouches.regle(problemeDuRefus(refus.cause));
    note("ATTENTION " + ligneTouches("le système refuse l'écoute des touches (" + raisonRefus(refus) +
                                     ") ; option décochée, raison montrée sous la ligne du menu"));
}

void Etat::suisTouches() {
    // Re-armed through the main executor: the decision is computed again after the change that triggered it
    // has been made, never during it.
    auto [prendre, suivi] = suivre([this] { return touchesAPrendre(); },
                                   [faible = weak_from_this(), principal = principal_] {
                                       asio::post(principal, [faible] {
                                           if (const auto etat = faible.lock()) etat->suisTouches();
                                       });
                                   });
    // Each run replaces the previous watch with the one just obtained.
    suiviTouches_ = std::move(suivi);
    appliqueDecisionTouches(prendre);
}

// Brings the listener, the published flag, the beat and the log in line with the decision. Calling
// it again with the same value is harmless: everything after the first line happens only on a
// change.
void Etat::appliqueDecisionTouches(bool prendre) {
    // Told even when the decision has not changed, because a listener that has just started has
    // not heard it yet.
    if (ecouteTouches_) ecouteTouches_->retiens(prendre);
    if (prendre == touchesPrises()) return;
    touchesPrises.regle(prendre);
    if (prendre) {
        lanceBattement();
        const auto contexte = contexteTouches();
        const auto reglables =
            std::count_if(contexte.pieces.begin(), contexte.pieces.end(),
                          [&](const auto& piece) { return estReglable(piece, contexte.refusVolumeRecents); });
        note(ligneTouches("prises par Auralin (" + texteEntier(reglables) +
                          " pièce(s) allumée(s) réglable(s), la source joue)"));
        return;
    }
    arreteBattement();
    // arreteEcouteTouches destroys the listener before coming here, so this line is skipped on
    // that path and the caller logs its own reason instead.
    if (ecouteTouches_)
        note(ligneTouches("laissées au système (" + raisonTouchesAuMac(contexteTouches()) + ")"));
}

// Restarts the beat: a previous task is cancelled first, so two never run for long side by side.
// The first beat is given directly, before the task has had a chance to run.
void Etat::lanceBattement() {
    if (battementTouches_.valide()) battementTouches_.annule();
    if (ecouteTouches_) ecouteTouches_->bat(HorlogeContinue::now());
    battementTouches_ = Auralin::lance(principal_, [faible = weak_from_this()]() -> asio::awaitable<void> {
        while (!co_await estAnnulee()) {
            {
                // The strong pointer lives only in this inner block. Held across the sleep, it
                // would keep the state alive for as long as the beat goes on.
                const auto etat = faible.lock();
                if (!etat || !etat->ecouteTouches_) co_return;
                etat->ecouteTouches_->bat(HorlogeContinue::now());
            }
            co_await dors(periodeBattement);
        }
    });
}

void Etat::arreteBattement() {
    if (battementTouches_.valide()) battementTouches_.annule();
    battementTouches_ = {};
}

void Etat::lanceVerificationAccessibilite() {
    // One check at a time: a call while the loop still runs changes nothing, and a finished loop
    // is replaced.
    if (verificationAccessibilite_.valide() && !verificationAccessibilite_.estFinie()) return;
    verificationAccessibilite_ =
        Auralin::lance(principal_, [faible = weak_from_this()]() -> asio::awaitable<void> {
            for (;;) {
                // Sleeps before checking, so the first probe comes one second after the launch.
                // The state is locked only after the sleep and released at the end of each turn.
                co_await dors(intervalleAccessibilite);
                if (co_await estAnnulee()) co_return;
                const auto etat = faible.lock();
                if (!etat || !etat->verifieAccessibilite()) co_return;
            }
        });
}

// Emptying the handle matters as much as the cancellation: lanceVerificationAccessibilite refuses
// to launch while the handle still names an unfinished task.
void Etat::arreteVerificationAccessibilite() {
    if (verificationAccessibilite_.valide()) verificationAccessibilite_.annule();
    verificationAccessibilite_ = {};
}

// One turn of the check. The free function of the same name decides from four facts, this method
// carries the decision out, and the result tells the loop whether to go on.
bool Etat::verifieAccessibilite() {
    using Action = IssueVerification::Action;
    const auto issue = Auralin::verifieAccessibilite(arretCommence(),
                                                     accessibilite() == AutorisationAccessibilite::enAttente,
                                                     ecouteTouches_ != nullptr, touchesDisponibles());
    switch (issue.action) {
    case Action::aucune:
        break;
    case Action::active:
        accessibilite.regle(AutorisationAccessibilite::accordee);
        // This runs inside the very task being cancelled. Dropping its handle first lets
        // demarreEcouteTouches launch a fresh check; otherwise the launch would find the current
        // loop unfinished and do nothing, and monitoring would end with this loop.
        arreteVerificationAccessibilite();
        preferences_->regleTouchesVolume(true);
        if (demarreEcouteTouches()) note(issue.ligne);
        break;
    case Action::arreteVerification:
        arreteVerificationAccessibilite();
        break;
    case Action::detruit:
        arreteEcouteTouches();
        preferences_->regleTouchesVolume(false);
        accessibilite.regle(AutorisationAccessibilite::nonAccordee);
        note(issue.ligne);
        break;
    }
    return issue.continuer;
}

// With `abandon` false the listener is already active again and only a log line is due. With true
// it has given up, and the option goes with it.
void Etat::ecouteDesactivee(bool abandon) {
    if (!abandon) {
        note(ligneTouches("écoute désactivée par le système (clavier changé), réactivée"));
        return;
    }
    // Once the listener is gone, its end has been handled elsewhere, and a late callback must not
    // untick the option or publish a problem again.
    if (!ecouteTouches_) return;
    arreteEcouteTouches();
    preferences_->regleTouchesVolume(false);
    problemeTouches.regle(ProblemeTouches::desactiveeEnBoucle);
    note("ATTENTION " +
         ligneTouches("écoute désactivée par le système (clavier changé) plus de 5 fois en 10 s : "
                      "plus réactivée, écoute détruite, option décochée, raison montrée sous la ligne "
                      "du menu ; les touches vont au système"));
}

// The source dropped a listener that was running: it is stopped first, then the option is unticked
// and the cause published for the menu.
void Etat::ecouteAbandonnee(const RefusTouches& refus) {
    if (!ecouteTouches_) return;
    arreteEcouteTouches();
    preferences_->regleTouchesVolume(false);
    problemeTouches.regle(problemeDuRefus(refus.cause));
    note("ATTENTION " +
         ligneTouches(raisonRefus(refus) +
                      " : écoute détruite, option décochée, raison montrée sous la ligne du menu ; "
                      "les touches vont au système"));
}

// Can be called without a listener: the flags and tasks are then simply brought back to rest. The
// listener is stopped and released before the decision is applied, so appliqueDecisionTouches no
// longer finds one to instruct.
void Etat::arreteEcouteTouches() {
    if (ecouteTouches_) {
        ecouteTouches_->arrete();
        ecouteTouches_.reset();
    }
    ecouteTouchesActive.regle(false);
    appliqueDecisionTouches(false);
    arreteVerificationAccessibilite();
    arreteBattement();
}

// Puts the room among the recent refusals, which the key decisions take into account, and starts
// its delay. The object that tracks the delays is created at the first refusal and calls
// finRefusVolume when one is over.
void Etat::noteRefusVolume(const Id& id) {
    refusVolumeRecents.modifie([&](auto& refus) { refus.insert(id); });
    if (!retentesVolume_)
        retentesVolume_ =
            std::make_unique<RetentesVolume>(principal_, [faible = weak_from_this()](const Id& fini) {
                if (const auto etat = faible.lock()) etat->finRefusVolume(fini);
            });
    retentesVolume_->note(id);
}

void Etat::finRefusVolume(const Id& id) {
    // Read before the removal, so that the line is logged only when the room really was in the
    // set.
    const bool etait = refusVolumeRecents().contains(id);
    refusVolumeRecents.modifie([&](auto& refus) { refus.erase(id); });
    if (etait)
        note(ligneTouches("« " + AuralinAirPlay::Journal::nomBorne(nomListe(id)) +
                          " » retentée 10.0 seconds après son refus de volume"));
}

// The plan is computed from the current state without changing it; the changes follow only for an
// `applique` outcome. The press count moves only then too: with 4 presses counted, a press without
// a target is planned as 5 and the next one is 5 again.
void Etat::appuiTouche(const AppuiTouche& appui) {
    const NomDePiece nomDePiece = [this](const Id& id) { return nomDe(id); };
    const auto plan =
        planifieAppuiTouche(appui, arretCommence(), piecesTouches(), refusVolumeRecents(), niveauxAvantMuet(),
                            nomDePiece, appuisTouches_ + 1, std::chrono::system_clock::now());
    switch (plan.issue) {
    case PlanAppuiTouche::Issue::ignore:
        return;
    case PlanAppuiTouche::Issue::sansCible:
        note(plan.ligne);
        return;
    case PlanAppuiTouche::Issue::applique:
        break;
    }
    ++appuisTouches_;
    niveauxAvantMuet.regle(plan.niveauxAvantMuet);
    // The three-argument overload is required: the two-argument one treats the level as set by
    // hand and would erase the levels before mute stored just above.
    for (const auto& niveau : plan.niveaux)
        regleVolume(niveau.id, niveau.niveau, niveau.retenu);
    dernierReglageTouches.regle(plan.reglage);
    note(ligneAppui(plan, piecesTouches(), refusVolumeRecents(), nomDePiece));
}

} // namespace Auralin
