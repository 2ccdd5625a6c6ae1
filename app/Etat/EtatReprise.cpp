// Turning the rooms that were on at the last run back on, once the followed app really plays here: a
// speaker is never woken for an app that is silent or paused.

#include "app/Etat/Etat.hpp"

#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/ListeNoms.hpp"
#include "app/Etat/NiveauCapture.hpp"
#include "app/Etat/ReculReprise.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"
#include "plateforme/ComparaisonTextes.hpp"

#include <algorithm>
#include <chrono>

namespace Auralin {

namespace {

// Sound that the app does not explain by saying it plays must last this long before rooms are woken for it.
constexpr Duree confirmationSon = std::chrono::seconds(2);

std::string nombre(std::size_t n) {
    return texteEntier(static_cast<std::int64_t>(n));
}

} // namespace

// Only fills the waiting list and starts its deadline; the switching on is left to examineReprise,
// called here once and again whenever playing, captured sound or the network changes.
void Etat::repriseAuLancement() {
    const auto dernieres = preferences_->dernieresPieces();
    const auto n = dernieres.size();
    if (!preferences_->reprendDernieresPieces()) {
        if (n > 0)
            note("reprise au lancement désactivée : " + nombre(n) +
                 " pièce(s) allumée(s) en dernier, pas rallumée(s)");
        return;
    }
    if (n == 0) {
        note("reprise au lancement : aucune pièce allumée en dernier");
    } else {
        std::vector<std::string> noms;
        for (const auto& entree : dernieres) {
            // Named, not bound: a lambda below captures the speaker.
            const auto& id = entree.first;
            const auto& piece = entree.second;
            // A room already waiting keeps its attempt count and the time of its last attempt, so
            // its back-off does not start over.
            if (!aReprendre().contains(id))
                aReprendre.modifie([&](auto& attente) { attente.emplace(id, SuiviReprise{}); });
            noms.push_back(piece.nom);
        }
        note("reprise au lancement : " + nombre(n) +
             " pièce(s) à reprendre quand la source jouera vraiment (dite en lecture, ou " +
             libelle(confirmationSon) + " de son non nul capté), pendant " + libelle(expirationReprise()) +
             " (" + listeNoms(noms) + ")");
    }
    planifieExpirationReprise();
    examineReprise();
}

// Times unbroken sound. The silence loop calls this about every 500 ms, and one look without sound
// clears the start. With sound at 0, 0.5 and 1 s, zeros at 1.5 s and sound again at 2 s, the two
// seconds needed are reached at 4 s, not at 2 s.
void Etat::suisSonCapte() {
    const auto& suivie = source();
    const auto compteurs = compteursCapture();
    // The captured app must be the followed one: after a change of source, sound still coming from
    // the former app must not count for the new one.
    const bool son = lectureEnCours() && capture().cas() == EtatCapture::Cas::active && suivie &&
                     sourceCapturee() == suivie && compteurs && sonNonNul(*compteurs);
    if (!son)
        sonNonNulDepuis_.reset();
    else if (!sonNonNulDepuis_)
        sonNonNulDepuis_ = HorlogeContinue::now();
    examineReprise();
}

bool Etat::repriseAutorisee() const {
    const auto& suivie = source();
    if (!lectureEnCours() || !suivie) return false;
    // What the app says outranks its sound: one that says it is paused is refused even after ten
    // seconds of sound. Only an app that has said nothing is judged by the timer, where 1.5 s is
    // too short and 2 s is enough.
    if (const auto dite = lectureDite(*suivie)) return *dite == LectureDite::joue;
    return sonNonNulDepuis_ && HorlogeContinue::now() - *sonNonNulDepuis_ >= confirmationSon;
}

std::string Etat::raisonReprise() const {
    const auto& suivie = source();
    if (suivie && lectureDite(*suivie) == LectureDite::joue) return "dite en lecture par la source";
    return "son non nul capté depuis " +
           libelle(sonNonNulDepuis_ ? HorlogeContinue::now() - *sonNonNulDepuis_ : Duree::zero());
}

std::string Etat::raisonExpirationReprise() const {
    return "attente expirée " + libelle(expirationReprise()) + " après le lancement";
}

// Safe to call at any moment: it either ends the wait, does nothing, or starts the attempts that
// are due.
void Etat::examineReprise() {
    const auto maintenant = HorlogeContinue::now();
    // Tested before the conditions on playing, so that a source that stays silent cannot keep the
    // list waiting past its deadline.
    if (!arretCommence() && !aReprendre().empty() && maintenant >= lancement_ + expirationReprise()) {
        videReprise(raisonExpirationReprise());
        return;
    }
    if (arretCommence() || liberationEnCours_ || piecesFactices() || !lectureEnCours() ||
        aReprendre().empty())
        return;
    if (!repriseAutorisee()) {
        const auto& suivie = source();
        // Remembers which source the hold was logged for, as this runs at each look of the loop;
        // the line comes back for another source, or after a pass that was allowed.
        if (suivie && suivie != repriseRetenuePour_) {
            repriseRetenuePour_ = suivie;
            note("reprise au lancement : « " + suivie->libelle() +
                 " » sort du son sans s'être dite en lecture : pas de rallumage tant qu'elle ne le dit pas "
                 "ou que " +
                 libelle(confirmationSon) + " de son non nul ne sont pas captés");
        }
        return;
    }
    repriseRetenuePour_.reset();
    const auto raison = raisonReprise();
    // A copy, because the loop removes rooms from the live list and updates their entries while it
    // runs.
    const auto enAttente = aReprendre();
    for (const auto& entree : enAttente) {
        // Named, not bound: the lambdas below capture the speaker.
        const auto& id = entree.first;
        const auto& suivi = entree.second;
        // One attempt at a time for a room; a room gone from the network waits for reapparues
        // instead of the clock.
        if (reprisesEnCours_.contains(id) || suivi.attendReapparition) continue;
        // A room that is no longer off needs no resume, whoever turned it on.
        if (const auto etat = etats().find(id);
            etat != etats().end() && activite(etat->second) != Activite::eteinte) {
            retireDeReprise(id);
            continue;
        }
        const auto recul = reculReprise(suivi.essais);
        // With a back-off of 10 s and a last attempt 4 s ago, the room is skipped and a new
        // examination is planned in 6 s.
        if (suivi.dernierEssai && maintenant - *suivi.dernierEssai < recul) {
            planifieExamen(recul - (maintenant - *suivi.dernierEssai));
            continue;
        }
        // The time and count are written before the task starts, so the back-off runs from the
        // start of the attempt and reprends logs a number that includes this one.
        aReprendre.modifie([&](auto& attente) { attente.at(id).dernierEssai = maintenant; });
        aReprendre.modifie([&](auto& attente) { ++attente.at(id).essais; });
        // Marked before the launch: another pass coming before the task ends would otherwise start
        // a second attempt for the same room.
        reprisesEnCours_.insert(id);
        // Each attempt in a task of its own, started once the pass is over; it holds the state until it ends.
        Auralin::lance(principal_, [etat = shared_from_this(), id, raison]() -> asio::awaitable<void> {
            co_await etat->reprends(id, raison);
        });
    }
}

asio::awaitable<void> Etat::reprends(Id id, std::string raison) {
    const auto entete = "reprise « " + nomJournal(id) + " » : ";
    const auto attente = aReprendre().find(id);
    // The task starts later than the pass that launched it, so the room may have left the list by
    // now; the count is then logged as 0.
    const auto essais = attente == aReprendre().end() ? 0 : attente->second.essais;
    note(entete + "la source joue, allumage (essai de reprise n°" + texteEntier(essais) + " ; " + raison +
         ")");
    const auto issue = co_await allumeInterne(id);
    // Cleared before the outcome is handled, since a mark left in place would make examineReprise
    // skip this room at each later pass.
    reprisesEnCours_.erase(id);
    switch (issue.cas()) {
    case IssueAllumage::Cas::abandonnee:
        note(entete + "abandonnée, une demande plus récente l'emporte");
        break;
    case IssueAllumage::Cas::allumee:
        retireDeReprise(id);
        note(entete + "rallumée");
        break;
    case IssueAllumage::Cas::echec: {
        // The room left the list meanwhile (turned off, taken over, the list emptied): its outcome is old
        // news.
        if (!aReprendre().contains(id)) co_return;
        const auto& erreur = *issue.erreur();
        // Only a speaker not found is worth another attempt; a different error takes the room off
        // the list and stays shown.
        if (erreur.cas() != AuralinAirPlay::ErreurAirPlay::Cas::introuvable) {
            retireDeReprise(id);
            note(entete + "échec (" + erreur.description() +
                 "), sortie de la reprise ; l'erreur reste montrée");
            break;
        }
        // Not found is never final: no error is shown while the room waits.
        erreursRetenues.modifie([&](auto& erreurs) { erreurs.erase(id); });
        const auto& vues = enceintes();
        const bool vue =
            std::any_of(vues.begin(), vues.end(), [&](const auto& enceinte) { return enceinte.id == id; });
        // A speaker that came back during the attempt has already gone through reapparues, when it
        // was not yet flagged. Flagging it now would wait for a return that has already happened,
        // so the clock is used instead.
        if (vue) {
            const auto recul = reculReprise(aReprendre().at(id).essais);
            note(entete + "introuvable, mais revue pendant l'essai ; nouvel essai dans " + libelle(recul) +
                 " au plus tôt");
            // Counted from now, while the back-off runs from the attempt's start: after an 8 s
            // attempt with a 10 s back-off, this examination comes 18 s after that start, though
            // another pass may retry from 10 s.
            planifieExamen(recul);
        } else {
            aReprendre.modifie([&](auto& attente) { attente.at(id).attendReapparition = true; });
            note(entete + "absente du réseau, nouvel essai quand elle réapparaîtra");
        }
        break;
    }
    }
    diffusion_->demandeReconciliation();
}

void Etat::reapparues(const std::vector<Id>& apparues) {
    bool revue = false;
    for (const auto& id : apparues) {
        const auto attente = aReprendre().find(id);
        // A speaker that is not waiting, or whose retry is already left to the clock, needs
        // nothing here.
        if (attente == aReprendre().end() || !attente->second.attendReapparition) continue;
        aReprendre.modifie([&](auto& liste) { liste.at(id).attendReapparition = false; });
        note("reprise « " + nomJournal(id) + " » : revue sur le réseau, nouvel essai dès que la source joue");
        revue = true;
    }
    // The retry delay still counts from the last attempt.
    if (revue) examineReprise();
}

void Etat::planifieExamen(Duree dans) {
    const auto echeance = HorlogeContinue::now() + dans;
    // One examination at the earliest deadline is enough.
    if (examenA_ && *examenA_ <= echeance) return;
    // An earlier deadline replaces the planned one: with 12 s left, a request for 5 s cancels the
    // first task, and the pass at 5 s plans again for rooms not yet due.
    examenA_ = echeance;
    if (examenPlanifie_.valide()) examenPlanifie_.annule();
    const std::weak_ptr<Etat> faible = weak_from_this();
    examenPlanifie_ = Auralin::lance(principal_, [faible, echeance]() -> asio::awaitable<void> {
        co_await dorsJusqua(echeance);
        // A replaced task must stop here, or it would erase the deadline that now belongs to its
        // successor.
        if (co_await estAnnulee()) co_return;
        const auto etat = faible.lock();
        if (!etat) co_return;
        // Cleared before the pass: a deadline already gone by would look earlier than a new one,
        // and planifieExamen would then refuse to plan the next examination.
        etat->examenA_.reset();
        etat->examineReprise();
    });
}

// examineReprise tests the same deadline, but this timer ends the wait even when nothing calls it.
// An earlier timer is cancelled first, so at most one stays active.
void Etat::planifieExpirationReprise() {
    if (expirationPlanifiee_.valide()) expirationPlanifiee_.annule();
    expirationPlanifiee_ = {};
    if (aReprendre().empty()) return;
    // Counted from the launch, not from this call.
    const auto echeance = lancement_ + expirationReprise();
    const std::weak_ptr<Etat> faible = weak_from_this();
    expirationPlanifiee_ = Auralin::lance(principal_, [faible, echeance]() -> asio::awaitable<void> {
        co_await dorsJusqua(echeance);
        if (co_await estAnnulee()) co_return;
        const auto etat = faible.lock();
        if (!etat || etat->arretCommence()) co_return;
        etat->videReprise(etat->raisonExpirationReprise());
    });
}

void Etat::videReprise(const std::string& raison) {
    if (aReprendre().empty()) return;
    std::vector<std::string> noms;
    std::vector<Id> enCours;
    // Names and attempts in flight are gathered first, because the list is empty once the overload
    // without a reason has run.
    for (const auto& [id, suivi] : aReprendre()) {
        noms.push_back(nomDe(id));
        if (reprisesEnCours_.contains(id)) enCours.push_back(id);
    }
    // A newer turn-off request makes each attempt in flight give up, and turn its speaker off again if it
    // comes on anyway.
    for (const auto& id : enCours) {
        ++demandes_[id];
        extinctionsDemandees_.insert(id);
    }
    const auto n = videReprise();
    note("reprise au lancement : " + raison + " ; " + nombre(n) + " pièce(s) plus à reprendre (" +
         listeNomsTriee(std::move(noms)) + ")" +
         (enCours.empty() ? "" : ", " + nombre(enCours.size()) + " essai(s) en cours abandonné(s)"));
}

std::size_t Etat::videReprise() {
    const auto n = aReprendre().size();
    if (n > 0) aReprendre.regle({});
    if (examenPlanifie_.valide()) examenPlanifie_.annule();
    examenPlanifie_ = {};
    // Goes with the cancelled task: a deadline kept without its task would make planifieExamen
    // turn down later requests that nothing would then serve.
    examenA_.reset();
    return n;
}

void Etat::regleReprise(bool reprendre) {
    // Saved even with simulated rooms; only the log and the emptying of the list are skipped for
    // them.
    preferences_->regleReprendDernieresPieces(reprendre);
    if (piecesFactices()) return;
    note(std::string("préférence « reprendre les dernières pièces » : ") + (reprendre ? "oui" : "non"));
    // Turning it on does not fill the list: rooms are taken only at launch.
    if (!reprendre) videReprise("décochée");
}

std::vector<Etat::LigneReprise> Etat::etatReprise() const {
    std::vector<LigneReprise> lignes;
    for (const auto& [id, suivi] : aReprendre())
        lignes.push_back({nomDe(id), suivi.attendReapparition, suivi.essais});
    // Rooms whose names differ only in case stay in the order of the waiting list.
    std::stable_sort(lignes.begin(), lignes.end(), [](const LigneReprise& a, const LigneReprise& b) {
        return AuralinPlateforme::compareNaturellementSansDepartage(a.nom, b.nom) < 0;
    });
    return lignes;
}

Etat::RepriseAuLancement Etat::etatRepriseAuLancement() const {
    std::optional<Duree> sonNonNul;
    // Stays empty when no sound is being timed, which differs from a duration of zero, where
    // timing has just begun.
    if (sonNonNulDepuis_) sonNonNul = HorlogeContinue::now() - *sonNonNulDepuis_;
    return {expirationReprise(), repriseAutorisee(), sonNonNul};
}

std::vector<Etat::Id> Etat::piecesAReprendre() const {
    std::vector<Id> ids;
    for (const auto& [id, suivi] : aReprendre())
        ids.push_back(id);
    return ids;
}

bool Etat::attendReprise(const Id& id) const {
    return aReprendre().contains(id);
}

// Returns whether the room was waiting; asking for one that is not in the list changes nothing, so
// callers need not check first.
bool Etat::retireDeReprise(const Id& id) {
    if (!aReprendre().contains(id)) return false;
    aReprendre.modifie([&](auto& attente) { attente.erase(id); });
    return true;
}

} // namespace Auralin
