// The room list, computed on every read from what the sender published, what the user asked, what went wrong,
// what waits to be resumed and what the settings retain; and the small lookups the other concerns name rooms
// and count them with.

#include "app/Etat/Etat.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/LibellesJournal.hpp"

#include <algorithm>
#include <unordered_set>

namespace Auralin {

namespace {

using AuralinAirPlay::Enceinte;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::EtatEnceinte;

// The pointer leads into the vector passed in and holds only while that vector is unchanged; null
// means the speaker is not seen now.
const Enceinte* enceinteVue(const std::vector<Enceinte>& enceintes, const AuralinAirPlay::IdentifiantEnceinte& id) {
    const auto trouvee =
        std::find_if(enceintes.begin(), enceintes.end(), [&](const Enceinte& enceinte) { return enceinte.id == id; });
    return trouvee != enceintes.end() ? &*trouvee : nullptr;
}

} // namespace

std::vector<Piece> Etat::pieces() const {
    if (const auto& factices = piecesFactices()) {
        auto pieces = *factices;
        // Stable, so rooms that Piece::avant does not separate keep the order they had.
        std::stable_sort(pieces.begin(), pieces.end(), Piece::avant);
        return pieces;
    }
    std::vector<Piece> liste;
    std::unordered_set<Id> listees;
    // Seen speakers go first, with their Enceinte. An id that another source also holds is then
    // already listed and cannot come back as an unseen room.
    for (const auto& enceinte : enceintes()) {
        listees.insert(enceinte.id);
        liste.push_back(piece(enceinte.id, &enceinte));
    }

    // Ids may repeat here: one with both a published state and a retained error is added twice,
    // and the insertion into listees below lets only the first through.
    std::vector<Id> autres;
    for (const auto& [id, etat] : etats())
        autres.push_back(id);
    for (const auto& [id, erreur] : erreursRetenues())
        autres.push_back(id);
    const auto aujourdhui = DateCalendrier::maintenant();
    for (const auto& [texte, retenue] : preferences_->pieces()) {
        // A date in the future counts as recent: a clock set back must not drop rooms.
        const bool recente = !retenue.vueLe || aujourdhui - *retenue.vueLe < oubliPieceRetenue;
        // A room retained as on stays listed however old its date, and one without a date counts
        // as recent.
        if (retenue.allumee || recente) autres.emplace_back(texte);
    }
    for (auto& id : piecesAReprendre())
        autres.push_back(std::move(id));
    for (const auto& id : autres)
        if (listees.insert(id).second) liste.push_back(piece(id, nullptr));

    std::stable_sort(liste.begin(), liste.end(), Piece::avant);
    return liste;
}

Piece Etat::piece(const Id& id, const Enceinte* enceinte) const {
    Piece piece{id};
    const auto& demandes = volumesDemandes();
    const auto demande = demandes.find(id);
    const std::optional<double> demandee =
        demande != demandes.end() ? std::optional<double>(demande->second) : std::nullopt;
    // A level asked for wins, then the retained one, then the starting level. For a room that is
    // on, the published level replaces the last two: with 0.5 asked, 0.3 retained and 0.4
    // published it shows 0.5, and 0.4 once nothing is asked.
    double volume = demandee ? *demandee : preferences_->volumeDe(id).value_or(volumeDeDepart);

    const auto& publies = etats();
    const auto publie = publies.find(id);
    const EtatEnceinte* etat = publie != publies.end() ? &publie->second : nullptr;
    // Tested first, so an access demand hides whatever state was published. An unseen room has no
    // Enceinte to ask and goes by the states alone.
    if (enceinte && enceinte->acces.cas() != AuralinAirPlay::ExigenceAcces::Cas::aucune) {
        piece.etat = EtatPiece::nonPriseEnCharge(enceinte->acces);
    } else if (etat && etat->cas() == EtatEnceinte::Cas::allumee) {
        piece.etat = EtatPiece::allumee();
        // A room that is on shows its own level, not the retained one.
        volume = demandee.value_or(*etat->volume());
    } else if (etat && etat->cas() == EtatEnceinte::Cas::connexion) {
        piece.etat = EtatPiece::connexion();
    } else if (etat && etat->cas() == EtatEnceinte::Cas::erreur) {
        const auto& erreur = *etat->erreur();
        // A room expected back is not shown as not found.
        const bool attendue = erreur.cas() == ErreurAirPlay::Cas::introuvable && attendReprise(id);
        // Empty in two cases, a room expected back and an error that ErreurPiece does not count as
        // a failure; both show the room as off.
        const auto erreurPiece = attendue ? std::nullopt : ErreurPiece::depuis(erreur);
        piece.etat = erreurPiece ? EtatPiece::erreur(*erreurPiece) : EtatPiece::eteinte();
    } else {
        // With no published connection, playing or error, the last error retained for the room is
        // shown, so a failure stays visible after the sender stops publishing it.
        const auto& retenues = erreursRetenues();
        const auto retenue = retenues.find(id);
        const auto montree = erreurMontree(
            retenue != retenues.end() ? std::optional<ErreurAirPlay>(retenue->second) : std::nullopt, id);
        piece.etat = montree ? EtatPiece::erreur(*montree) : EtatPiece::eteinte();
    }

    if (enceinte) {
        piece.nom = enceinte->nom;
        piece.genre = genrePiece(enceinte->genre);
    } else {
        // The name may stay empty here; the placeholder text belongs to nomDe.
        piece.nom = preferences_->nomDe(id);
        piece.genre = preferences_->genreDe(id).value_or(GenrePiece::autre);
    }
    const auto& erreursNiveau = erreursVolume();
    // Kept apart from the state: a room can be on and still carry an error about its level.
    if (const auto erreur = erreursNiveau.find(id); erreur != erreursNiveau.end())
        piece.erreurVolume = ErreurPiece::depuis(erreur->second);
    piece.vue = enceinte != nullptr;
    piece.aReprendre = attendReprise(id);
    piece.volume = volume;
    return piece;
}

// Applies to a retained error the exception that piece makes for a published one: not found is
// hidden while the room waits to be resumed.
std::optional<ErreurPiece> Etat::erreurMontree(const std::optional<ErreurAirPlay>& erreur, const Id& id) const {
    if (!erreur) return std::nullopt;
    if (erreur->cas() == ErreurAirPlay::Cas::introuvable && attendReprise(id)) return std::nullopt;
    return ErreurPiece::depuis(*erreur);
}

// Counts in the computed list, so dummy rooms are included, and a room published as on but hidden
// by an access demand is not.
int Etat::piecesAllumees() const {
    const auto liste = pieces();
    return static_cast<int>(std::count_if(liste.begin(), liste.end(), [](const Piece& piece) {
        return piece.etat.cas() == EtatPiece::Cas::allumee;
    }));
}

ResumePieces Etat::resume() const { return ResumePieces::depuis(pieces()); }

// Reads the published states directly, unlike piecesAllumees: dummy rooms play no part, and an
// access demand does not remove a room.
std::vector<Etat::Id> Etat::piecesActives() const {
    std::vector<Id> actives;
    for (const auto& [id, etat] : etats())
        if (activite(etat) != Activite::eteinte) actives.push_back(id);
    return actives;
}

// The name announced now comes before the retained one, so a renamed speaker is called by its new
// name at once.
std::string Etat::nomDe(const Id& id) const {
    if (const auto* enceinte = enceinteVue(enceintes(), id)) return enceinte->nom;
    return preferences_->nomDe(id).value_or("pièce sans nom");
}

std::string Etat::nomJournal(const Id& id) const {
    return AuralinAirPlay::Journal::nomBorne(nomDe(id));
}

// Empty when the room is neither seen nor retained with a kind, where piece falls back to autre.
std::optional<GenrePiece> Etat::genreDe(const Id& id) const {
    if (const auto* enceinte = enceinteVue(enceintes(), id)) return genrePiece(enceinte->genre);
    return preferences_->genreDe(id);
}

// Empty means that no capture is running, which differs from a running one whose counters are at
// zero.
std::optional<CompteursCapture> Etat::compteursCapture() const {
    const auto* capture = diffusion_->captureEnCours();
    if (!capture) return std::nullopt;
    return capture->compteurs();
}

double Etat::secondesDepuisLancement() const { return secondes(HorlogeContinue::now() - lancement_); }

} // namespace Auralin
