// Turning one room on or off. Each request on a room is numbered and each step after an await on the sender
// checks that its request still holds: the newest request on a room wins, and a switch-on whose speaker came
// on after a newer turn-off, a stop of everything or the quit turns it off again itself.

#include "app/Etat/Etat.hpp"

#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/ReactionErreur.hpp"

#include "fondation/Nombres.hpp"
#include "fondation/Sommeil.hpp"

namespace Auralin {

namespace {

using AuralinAirPlay::ErreurAirPlay;

// Waited at most once per switch-on: allumeInterne clears encoreUnEssai after the first wait, so a
// second failure is final.
constexpr std::chrono::seconds attenteSecondEssai{2};

std::string niveau(double valeur) { return texteFixe(valeur, 0, 2); }

} // namespace

// The outcome of allumeInterne is dropped here; a failure stays readable in erreursRetenues. The
// id is moved only in the last call, once retireDeReprise has read it.
asio::awaitable<void> Etat::allume(Id id) {
    if (arretCommence()) co_return;
    if (piecesFactices()) {
        modifieFactice(id, std::nullopt, EtatPiece::allumee());
        co_return;
    }
    retireDeReprise(id);
    noteActivite();
    co_await allumeInterne(std::move(id));
}

// Numbers the request, sets the level, then opens the speaker with up to two tries. Other requests
// can run during each await, so nothing checked before one may be relied on after it. An overtaken
// request ends as abandonnee and stores no error.
asio::awaitable<Etat::IssueAllumage> Etat::allumeInterne(Id id) {
    if (arretCommence()) co_return IssueAllumage::abandonnee();
    // Held across the awaits: the room's actions may outlive their caller.
    const auto soi = shared_from_this();
    // From this point an older request still waiting on the same room fails its tenue check. The
    // call also clears the turn-off mark, so an older switch-on that succeeds late leaves the
    // speaker on for this one.
    const auto demande = nouvelleDemande(id, false);
    const auto nom = nomJournal(id);
    erreursRetenues.modifie([&](auto& erreurs) { erreurs.erase(id); });
    erreursVolume.modifie([&](auto& erreurs) { erreurs.erase(id); });
    // A capture that failed for these very processes is tried again once a room is asked for.
    diffusion_->oublieEchec();

    const auto retenu = preferences_->volumeDe(id);
    // Only a missing level falls back to volumeDeDepart; a retained 0 is a value and is kept.
    const double depart = retenu.value_or(volumeDeDepart);
    // The level reaches the sender first, which then opens the speaker at it.
    std::optional<ErreurAirPlay> refusNiveau;
    try {
        co_await envoi_->regleVolume(depart, id);
    } catch (const ErreurAirPlay& erreur) {
        refusNiveau = erreur;
    }
    // A refused level ends the request before envoi_->allume is reached. The same error goes into
    // both maps, and eteins or the next switch-on erases it from both.
    if (refusNiveau) {
        note("allume « " + nom + " » : refusé, le volume " + (retenu ? "retenu" : "de départ") + " " +
             niveau(depart) + " n'est pas accepté (" + refusNiveau->description() +
             ") ; pièce laissée éteinte plutôt qu'allumée au volume de l'enceinte");
        // A newer request has already cleared the room's errors, so storing this one late would
        // pin an outdated failure on it.
        if (!tenue(demande, id)) co_return IssueAllumage::abandonnee();
        erreursRetenues.modifie([&](auto& erreurs) { erreurs.insert_or_assign(id, *refusNiveau); });
        erreursVolume.modifie([&](auto& erreurs) { erreurs.insert_or_assign(id, *refusNiveau); });
        co_return IssueAllumage::echec(*refusNiveau);
    }
    if (!retenu) note("allume « " + nom + " » : aucun volume retenu, volume de départ " + niveau(volumeDeDepart));
    if (!tenue(demande, id)) {
        note("allume « " + nom + " » : abandonné, " + raisonAbandon(demande, id));
        co_return IssueAllumage::abandonnee();
    }

    // Taken once, outside the loop, so the logged time covers both tries and the pause: a failure
    // after 1 s, the 2 s wait and a success in 1 s are logged as about 4 s.
    const Instant t0 = HorlogeContinue::now();
    int essai = 1;
    bool encoreUnEssai = true;
    for (;;) {
        std::optional<ErreurAirPlay> echec;
        // The handler only copies the error, because C++ forbids co_await inside a catch block and
        // the retry has to wait. Exceptions of other types leave the coroutine and reach its
        // awaiter.
        try {
            co_await envoi_->allume(id);
        } catch (const ErreurAirPlay& erreur) {
            echec = erreur;
        }
        if (!echec) {
            const auto duree = libelle(HorlogeContinue::now() - t0);
            // Must come before the plain number comparison. If request 1 is overtaken by turn-off
            // 2, the speaker that just came on has to be released; if 2 is a switch-on, it is left
            // alone. Testing the number first would return in both cases and leave the speaker on.
            if (doitReteindre(demande, id)) {
                note("allume « " + nom + " » : prête en " + duree + ", mais " + raisonAbandon(demande, id) +
                     " : réteinte (l'extinction a pu passer avant l'allumage)");
                co_await envoi_->eteins(id);
                co_return IssueAllumage::abandonnee();
            }
            if (demandes_[id] != demande.numero) {
                note("allume « " + nom + " » : prête en " + duree + ", un allumage plus récent suit");
                co_return IssueAllumage::abandonnee();
            }
            // Reached only by a request that still holds, so an abandoned or failed switch-on
            // leaves the saved on/off state as it was.
            retiens(id, true);
            note("allume « " + nom + " » : prête en " + duree);
            co_return IssueAllumage::allumee();
        }

        const auto [conseil, reessaie] = reaction(*echec);
        note("allume « " + nom + " » : échec (essai " + std::to_string(essai) + "), " + echec->description() +
             " ; " + conseil);
        if (!tenue(demande, id)) {
            note("allume « " + nom + " » : pas d'autre essai, " + raisonAbandon(demande, id));
            co_return IssueAllumage::abandonnee();
        }
        // Both conditions count: reaction must judge the error worth another try, and no second
        // try may have been made yet. The number in essai serves the log only.
        if (reessaie && encoreUnEssai) {
            co_await dors(attenteSecondEssai); // a cancelled wait only ends sooner
            if (!tenue(demande, id)) {
                note("allume « " + nom + " » : second essai abandonné, " + raisonAbandon(demande, id) +
                     " pendant l'attente");
                co_return IssueAllumage::abandonnee();
            }
            essai = 2;
            encoreUnEssai = false;
            continue;
        }
        // A cancellation is not kept as a room error, unlike the failures below.
        if (echec->cas() == ErreurAirPlay::Cas::annulee) co_return IssueAllumage::abandonnee();
        erreursRetenues.modifie([&](auto& erreurs) { erreurs.insert_or_assign(id, *echec); });
        co_return IssueAllumage::echec(*echec);
    }
}

asio::awaitable<void> Etat::eteins(Id id) {
    if (arretCommence()) co_return;
    const auto soi = shared_from_this();
    std::optional<double> avantMuet;
    // The value is copied out before the erase, which invalidates the iterator. The entry goes in
    // both modes, but only a preview room receives the level.
    if (const auto muet = niveauxAvantMuet().find(id); muet != niveauxAvantMuet().end()) {
        avantMuet = muet->second;
        niveauxAvantMuet.modifie([&](auto& niveaux) { niveaux.erase(id); });
    }
    if (piecesFactices()) {
        modifieFactice(id, avantMuet, EtatPiece::eteinte());
        co_return;
    }
    // Numbered before the await, so a switch-on in flight sees that it was overtaken and turns the
    // speaker off again if it succeeds afterwards.
    nouvelleDemande(id, true);
    const auto nom = nomJournal(id);
    if (retireDeReprise(id)) note("reprise « " + nom + " » : retirée (éteinte par l'utilisateur)");
    noteActivite();
    erreursRetenues.modifie([&](auto& erreurs) { erreurs.erase(id); });
    erreursVolume.modifie([&](auto& erreurs) { erreurs.erase(id); });
    const Instant t0 = HorlogeContinue::now();
    co_await envoi_->eteins(id);
    // A turn-off never gives up: whatever came in between, the room is recorded off.
    retiens(id, false);
    // Erased after the await, so a level asked for while the speaker was being released is dropped
    // too.
    volumesDemandes.modifie([&](auto& volumes) { volumes.erase(id); });
    note("eteins « " + nom + " » : libérée en " + libelle(HorlogeContinue::now() - t0));
}

// Changes only the resume list and the saved state: no request is numbered and nothing is sent to
// the speaker.
void Etat::repriseParUnAutreAppareil(const Id& id) {
    const auto nom = nomJournal(id);
    if (retireDeReprise(id)) note("reprise « " + nom + " » : retirée (reprise par un autre appareil)");
    retiens(id, false);
    note("pièce « " + nom + " » : reprise par un autre appareil ; jamais rallumée par Auralin d'elle-même, plus "
                            "retenue allumée pour le prochain lancement");
}

// Recomputes whether the followed source plays and acts only on a change, so repeated calls with
// the same answer neither log nor trigger a reconciliation.
void Etat::majLecture() {
    const auto& suivie = source();
    std::optional<LectureDite> dite;
    bool joue = false;
    if (suivie) {
        dite = lectureDite(*suivie);
        // The local variable hides the method of the same name, hence this->.
        joue = this->joue(*suivie);
    }
    if (joue == lectureEnCours()) return;
    lectureEnCours.regle(joue);
    std::string etatLecture;
    if (joue)
        etatLecture = dite == LectureDite::joue ? "joue (dite en lecture par l'app, et sort du son)" : "sort du son";
    else if (dite == LectureDite::pause)
        etatLecture = "ne joue plus (dite en pause par l'app)";
    else if (dite == LectureDite::arretee)
        etatLecture = "ne joue plus (dite arrêtée par l'app)";
    else if (dite == LectureDite::joue)
        etatLecture = "ne joue pas sur cet ordinateur (dite en lecture par l'app, aucun son sorti)";
    else
        etatLecture = "ne sort plus de son";
    note("lecture : « " + (suivie ? suivie->libelle() : std::string("aucune source")) + " » " + etatLecture);
    if (joue) examineReprise();
    diffusion_->demandeReconciliation();
}

// The first request on a room gets 1, as operator[] creates the counter at 0. The stop count is
// copied alongside, so a later stop can be told apart from one that came before the request.
Etat::Demande Etat::nouvelleDemande(const Id& id, bool extinction) {
    const int numero = ++demandes_[id];
    if (extinction)
        extinctionsDemandees_.insert(id);
    else
        extinctionsDemandees_.erase(id);
    return Demande{numero, arretsDemandes_};
}

// Room number and stop count must both be unchanged. Request {3, 0} falls when a turn-off makes
// the number 4, and also when arretsDemandes_ becomes 1, which drops the requests of every room at
// once.
bool Etat::tenue(const Demande& demande, const Id& id) const {
    const auto numero = demandes_.find(id);
    return numero != demandes_.end() && numero->second == demande.numero && arretsDemandes_ == demande.arrets &&
           !arretCommence();
}

// Meant for a request that no longer holds: with the number still current and no quit under way, a
// stop is the only cause left.
std::string Etat::raisonAbandon(const Demande& demande, const Id& id) const {
    if (arretCommence()) return "fermeture de l'app";
    const auto numero = demandes_.find(id);
    if (numero != demandes_.end() && numero->second == demande.numero) return raisonDernierArret_;
    return "demande plus récente sur cette pièce (éteindre ou rallumer)";
}

// A current request is undone by a stop or the quit. An overtaken one looks at the kind of the
// latest request: on 1, off 2 gives true; on 1, off 2, on 3 gives false, because 3 cleared the
// mark.
bool Etat::doitReteindre(const Demande& demande, const Id& id) const {
    const auto numero = demandes_.find(id);
    if (numero != demandes_.end() && numero->second == demande.numero)
        return arretsDemandes_ != demande.arrets || arretCommence();
    return extinctionsDemandees_.contains(id);
}

// Starts from the saved entry so that fields not set here survive. The date is filled in only for
// a new entry, and an unknown genre never replaces a known one.
void Etat::retiens(const Id& id, bool allumee) {
    const auto genre = genreDe(id);
    const auto& retenues = preferences_->pieces();
    const auto trouvee = retenues.find(id.valeurBrute());
    PieceRetenue piece = trouvee != retenues.end() ? trouvee->second : PieceRetenue{nomDe(id)};
    if (trouvee == retenues.end()) piece.vueLe = DateCalendrier::maintenant();
    piece.nom = nomDe(id);
    piece.allumee = allumee;
    if (genre) piece.genre = genre;
    preferences_->enregistre(std::move(piece), id, false);
}

} // namespace Auralin
