/*
 * Starts and stops the tracker and works out which player apps run. Handlers registered in demarre
 * post to the executor, where the bus's word lands in pidsBus_; the owner's list of sound
 * connections lands in connexionsSon_. Both lead to appsChangees, which compares what
 * processusOuvert says with each app's record, replaces the records that differ, starts their
 * re-reads and recalculates once for the whole batch. No comparison happens before presencePrete
 * has opened the way. Once arrete has set estArrete_, late deliveries of presence or connections
 * return without effect.
 */
#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include "app/EnEcoute/ActeurPrincipal.hpp"
#include "fondation/Sommeil.hpp"

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <utility>

namespace Auralin {

using namespace std::chrono_literals;

std::string SuiviEnEcoute::joint(const std::vector<std::string>& parties) {
    std::string texte;
    for (const auto& partie : parties) {
        // The test is on the text built so far, not on the position: a leading empty part gets no
        // separator.
        if (!texte.empty()) texte += ", ";
        texte += partie;
    }
    return texte;
}

asio::awaitable<void> SuiviEnEcoute::apresLOperationCourante() {
    // A post never resumes inline, even on the same executor, so the caller finishes storing the
    // new task before the task's body goes on.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

std::shared_ptr<SuiviEnEcoute> SuiviEnEcoute::cree(asio::any_io_executor executeur, ServicesEnEcoute services,
                                                   ChoixSourceEnEcoute choixSource, bool surveilleSortieAudio) {
    // The constructor is private, out of make_shared's reach. Starting is a separate step because
    // weak_from_this gives an empty pointer until a shared_ptr owns the object, and every handler
    // would then find no tracker.
    std::shared_ptr<SuiviEnEcoute> suivi(
        new SuiviEnEcoute(std::move(executeur), std::move(services), choixSource, surveilleSortieAudio));
    suivi->demarre();
    return suivi;
}

SuiviEnEcoute::SuiviEnEcoute(asio::any_io_executor executeur, ServicesEnEcoute services,
                             ChoixSourceEnEcoute choixSource, bool surveilleSortieAudio)
    : choixSource_(registre_, choixSource), executeur_(std::move(executeur)), services_(std::move(services)),
      surveilleSortieAudio_(surveilleSortieAudio),
      telechargeur_(std::make_shared<TelechargeurPochettes>(services_.recupere)) {
    // Every app gets its record here, closed, and records are later replaced but not removed:
    // record() relies on it, since at() throws on a missing key.
    for (const auto app : toutesLesAppsEnEcoute)
        apps_.emplace(app, EtatApp::parDefaut(app));
}

SuiviEnEcoute::~SuiviEnEcoute() { arrete(); }

void SuiviEnEcoute::demarre() {
    // Every handler holds the tracker weakly and moves to its executor first.
    std::weak_ptr<SuiviEnEcoute> faible = weak_from_this();
    const VoieRetour principal(executeur_);
    // The watch is made before the players are followed, so it is already in place when the first
    // recalculation comes.
    if (surveilleSortieAudio_ && services_.surveilleSortie) {
        sortieAudio_ = services_.surveilleSortie();
        if (sortieAudio_)
            sortieAudio_->demarre([faible, principal] {
                surActeurPrincipal(principal, [faible] {
                    if (auto suivi = faible.lock()) suivi->sortieChangee();
                });
            });
    }
    if (services_.ecouteNotifications)
        // The receipt instant comes with the notification, taken where it arrived.
        recepteur_ =
            services_.ecouteNotifications([faible, principal](InfoLecteur info, Instant recu) {
                surActeurPrincipal(principal, [faible, info = std::move(info), recu] {
                    if (auto suivi = faible.lock()) suivi->recoit(info, recu);
                });
            });
    // Without this service presencePrete is called straight away; otherwise presenceConnue_ would
    // stay false and connections told by the owner would never be looked at.
    if (services_.suisLecteurs)
        observationApps_ = services_.suisLecteurs(
            [faible, principal](AppEnEcoute app, std::optional<std::int32_t> pid) {
                surActeurPrincipal(principal, [faible, app, pid] {
                    if (auto suivi = faible.lock()) suivi->notePresence(app, pid);
                });
            },
            [faible, principal] {
                surActeurPrincipal(principal, [faible] {
                    if (auto suivi = faible.lock()) suivi->presencePrete();
                });
            });
    else
        presencePrete();
}

// ---- What runs ----

void SuiviEnEcoute::notePresence(AppEnEcoute app, std::optional<std::int32_t> pid) {
    if (estArrete_) return;
    if (pid)
        pidsBus_[app] = *pid;
    else
        pidsBus_.erase(app);
    // Before the first complete reading the pid is only stored; presencePrete then handles all of
    // them as one start.
    if (presenceConnue_) appsChangees(false);
}

void SuiviEnEcoute::presencePrete() {
    if (estArrete_ || presenceConnue_) return;
    presenceConnue_ = true;
    appsChangees(true);
}

void SuiviEnEcoute::noteConnexionsSon(std::vector<ConnexionSon> connexions) {
    if (estArrete_) return;
    // Sorting makes the comparison blind to the order the owner lists them in, and lets
    // processusOuvert pick the same pid for the same set.
    std::sort(connexions.begin(), connexions.end());
    if (connexions == connexionsSon_) return;
    connexionsSon_ = std::move(connexions);
    if (presenceConnue_) appsChangees(false);
}

std::optional<std::int32_t> SuiviEnEcoute::processusOuvert(AppEnEcoute app) const {
    if (const auto trouve = pidsBus_.find(app); trouve != pidsBus_.end()) return trouve->second;
    // Podcasts has no player on the bus: it runs while it holds a connection to the sound server.
    if (app != AppEnEcoute::podcasts) return std::nullopt;
    for (const auto& connexion : connexionsSon_)
        if (estDeLApp(connexion.bundle, app)) return connexion.pid;
    return std::nullopt;
}

// Brings each app's record in line with the process found for it. With lancement the re-read
// starts at once; for a later opening it waits 1 s and has nouvelEssaiSurDelai set.
void SuiviEnEcoute::appsChangees(bool lancement) {
    if (estArrete_) return;
    std::vector<std::string> changements;
    bool verifierPlusTard = false;
    for (const auto app : toutesLesAppsEnEcoute) {
        auto pid = processusOuvert(app);
        auto& etat = record(app);
        // A player whose name went while its process still runs may only be between two names: it is looked
        // at again a second later, ten times at most in a row.
        if (!pid && etat.pid && services_.processusExiste && services_.processusExiste(*etat.pid)) {
            // The count goes up each time a check is armed: values 0 to 9 keep the old pid, and at
            // 10 the app is taken as closed. The count is shared by all apps.
            if (relecturesApps_ <= 9) {
                pid = etat.pid;
                verifierPlusTard = true;
            }
        }
        if (pid == etat.pid) continue;
        if (const auto trouvee = relectures_.find(app); trouvee != relectures_.end()) {
            const auto tache = trouvee->second.tache;
            // The entry leaves the map before the cancellation, which works on a copy of the
            // handle because the erase destroys the stored one.
            relectures_.erase(trouvee);
            tache.annule();
        }
        if (const auto trouvee = chargementsPochette_.find(app); trouvee != chargementsPochette_.end()) {
            const auto tache = trouvee->second.tache;
            chargementsPochette_.erase(trouvee);
            tache.annule();
        }
        // A fresh record drops all that was known of the former process, so a player that restarts
        // under another pid counts as one opening, with no closing line.
        etat = EtatApp::parDefaut(app, pid);
        changements.push_back(std::string(pid ? "ouverture " : "fermeture ") + std::string(cle(app)));
        if (pid) {
            if (lancement)
                lanceRelecture(app, std::nullopt, Duree::zero(), false);
            else
                lanceRelecture(app, std::nullopt, 1s, true);
        }
    }
    // Called before the early return: a pid kept for a later check is no change, yet its check
    // must be armed, and a pass without doubt must reset the count.
    relisAppsPlusTard(verifierPlusTard);
    if (changements.empty()) return;
    const auto liste = joint(changements);
    if (lancement) {
        ecris("demarrage : " + liste);
        recalcule("demarrage", HorlogeContinue::now());
    } else {
        ecris(liste);
        recalcule(liste, HorlogeContinue::now());
    }
}

void SuiviEnEcoute::relisAppsPlusTard(bool voulu) {
    if (!voulu) {
        relecturesApps_ = 0;
        return;
    }
    // One check at a time: other changes during its second neither arm a second one nor use up a
    // try.
    if (relectureApps_) return;
    ++relecturesApps_;
    ecris("apps ouvertes : une app dite fermée par le bus de session tourne encore, relue dans 1 s");
    std::weak_ptr<SuiviEnEcoute> faible = weak_from_this();
    relectureApps_ = lance(executeur_, [faible]() -> asio::awaitable<void> {
        co_await dors(1s);
        // The task holds the tracker weakly while it sleeps, and a cancellation that came
        // meanwhile ends it here.
        if (co_await estAnnulee()) co_return;
        auto suivi = faible.lock();
        if (!suivi) co_return;
        // Cleared before the new pass, or relisAppsPlusTard would take this finished check for a
        // pending one and arm no other.
        suivi->relectureApps_.reset();
        suivi->appsChangees(false);
    });
}

// ---- Reads by the owner ----

Flux<EtatEnEcoute>::Abonnement SuiviEnEcoute::flux() {
    if (estArrete_) {
        // The current state, then the end: a stream that ended keeps the last state it published, which a
        // command after the stop may have changed.
        Flux<EtatEnEcoute> fini(etat_());
        fini.termine();
        return fini.abonne(gardeFlux);
    }
    return flux_.abonne(gardeFlux);
}

bool SuiviEnEcoute::aDitSaLecture(AppEnEcoute app) const { return record(app).aParle; }

std::vector<DiagnosticApp> SuiviEnEcoute::diagnostic() const {
    std::vector<DiagnosticApp> diagnostics;
    for (const auto app : toutesLesAppsEnEcoute) {
        const auto& etat = record(app);
        const auto effective = lectureEffective(app);
        std::string lecture = "aucune";
        if (effective) lecture = *effective == LectureEnEcoute::joue ? "joue" : "pause";
        std::string signalee = "inconnue";
        // A player not heard yet gives "inconnue"; one that spoke but has no playback gives
        // "arretee".
        if (etat.aParle)
            signalee = !etat.lecture ? "arretee" : *etat.lecture == LectureEnEcoute::joue ? "joue" : "pause";
        diagnostics.push_back(DiagnosticApp{app, etat.pid.has_value(), lecture, signalee, sortDuSon(app),
                                            etat.pilotage});
    }
    return diagnostics;
}

asio::awaitable<void> SuiviEnEcoute::attendsDemarrage() {
    const auto garde = shared_from_this();
    // Handles are copied because the maps may change while this waits.
    std::vector<Tache<void>> taches;
    for (const auto& [app, suivie] : relectures_)
        taches.push_back(suivie.tache);
    for (const auto& tache : taches)
        co_await tache.resultat();
    taches.clear();
    // Gathered only once the reads have ended, so a load registered meanwhile is waited for too.
    for (const auto& [app, suivie] : chargementsPochette_)
        taches.push_back(suivie.tache);
    for (const auto& tache : taches)
        co_await tache.resultat();
}

void SuiviEnEcoute::arrete() {
    if (estArrete_) return;
    // Set before anything is torn down, so a second call, or one made from within, returns at
    // once.
    estArrete_ = true;
    recepteur_.reset();
    if (sortieAudio_) {
        sortieAudio_->arrete();
        sortieAudio_.reset();
    }
    observationApps_.reset();
    for (const auto& [app, suivie] : relectures_)
        suivie.tache.annule();
    for (const auto& [app, suivie] : chargementsPochette_)
        suivie.tache.annule();
    if (relectureApps_) relectureApps_->annule();
    relectureApps_.reset();
    relectures_.clear();
    chargementsPochette_.clear();
    // Their last counts are written now.
    journauxNotifications_.clear();
    surChangementLectures = nullptr;
    flux_.termine();
}

asio::awaitable<void> SuiviEnEcoute::arreteEtAttends() {
    // Keeps the tracker alive through the waits, even if its owner lets go.
    const auto garde = shared_from_this();
    std::vector<Tache<void>> taches;
    for (const auto* suivies : {&relectures_, &chargementsPochette_})
        for (const auto& [app, suivie] : *suivies)
            taches.push_back(suivie.tache);
    if (relectureApps_) taches.push_back(*relectureApps_);
    // The handles are taken before this call, which empties the maps and relectureApps_.
    arrete();
    for (const auto& tache : taches)
        co_await tache.resultat();
}

void SuiviEnEcoute::ecris(const std::string& ligne) const {
    if (surEvenement) surEvenement(ligne);
}

} // namespace Auralin
