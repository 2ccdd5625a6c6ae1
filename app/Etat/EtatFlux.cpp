// What the state learns from the world: the speakers seen, their states, the audio processes, and whether the
// local network shows any speaker at all.

#include "app/Etat/Etat.hpp"

#include "airplay/Commun/NomJournal.hpp"
#include "app/Etat/DateCalendrier.hpp"
#include "app/Etat/ErreurPiece.hpp"
#include "app/Etat/LibellesJournal.hpp"
#include "app/Etat/ListeNoms.hpp"

#include "fondation/Sommeil.hpp"

#include <algorithm>
#include <unordered_set>

namespace Auralin {

namespace {

using AuralinAirPlay::Enceinte;
using AuralinAirPlay::ErreurAirPlay;
using AuralinAirPlay::EtatEnceinte;

// A retained room's last-seen date is refreshed at most this often, to keep the settings file quiet.
constexpr std::chrono::seconds rafraichissementVueLe{86'400};
constexpr std::chrono::seconds attenteReseauLocal{10};

// Names in plain byte order: what changes the line is the set of names, not the room list's collation.
std::vector<std::string> nomsTries(const std::vector<Enceinte>& enceintes) {
    std::vector<std::string> noms;
    noms.reserve(enceintes.size());
    for (const auto& enceinte : enceintes)
        noms.push_back(enceinte.nom);
    std::sort(noms.begin(), noms.end());
    return noms;
}

} // namespace

void Etat::recoisEnceintes(std::vector<Enceinte> nouvelles) {
    std::unordered_set<Id> idsAvant;
    for (const auto& enceinte : enceintes())
        idsAvant.insert(enceinte.id);
    const auto nomsAvant = nomsTries(enceintes());

    enceintes.regle(nouvelles);

    const auto aujourdhui = DateCalendrier::maintenant();
    for (const auto& enceinte : nouvelles) {
        const auto& retenues = preferences_->pieces();
        const auto trouvee = retenues.find(enceinte.id.valeurBrute());
        if (trouvee == retenues.end()) continue;
        const auto& vueLe = trouvee->second.vueLe;
        if (vueLe && aujourdhui - *vueLe < rafraichissementVueLe) continue;
        auto retenue = trouvee->second;
        retenue.vueLe = aujourdhui;
        preferences_->enregistre(std::move(retenue), enceinte.id, true);
    }

    if (!premierePieceVue() && !nouvelles.empty()) {
        const Duree apres = HorlogeContinue::now() - lancement_;
        premierePieceVue.regle(apres);
        note("réseau local : première pièce vue " + libelle(apres) + " après le lancement");
    }

    const auto nomsApres = nomsTries(nouvelles);
    if (nomsApres != nomsAvant) {
        std::string liste;
        for (const auto& nom : nomsApres)
            liste += (liste.empty() ? "" : ", ") + AuralinAirPlay::Journal::nomBorne(nom);
        note("pièces vues (" + std::to_string(nouvelles.size()) + ") : " + (nomsApres.empty() ? "aucune" : liste));
    }

    std::vector<Id> apparues;
    for (const auto& enceinte : nouvelles)
        if (!idsAvant.contains(enceinte.id)) apparues.push_back(enceinte.id);
    reapparues(apparues);
}

void Etat::recoisEtats(AuralinAirPlay::EtatsEnceintes nouveaux) {
    const auto& avant = etats();
    for (const auto& entree : nouveaux) {
        // Named, not bound: a lambda below captures the speaker.
        const auto& id = entree.first;
        const auto& etat = entree.second;
        const auto precedent = avant.find(id);
        if (precedent != avant.end() && precedent->second == etat) continue;
        note("pièce « " + nomJournal(id) + " » : " + libelleJournal(etat));
        if (etat.cas() == EtatEnceinte::Cas::erreur) {
            const auto& erreur = *etat.erreur();
            // A cancelled request is no failure of the room: logged only.
            if (ErreurPiece::depuis(erreur)) {
                erreursRetenues.modifie([&](auto& erreurs) { erreurs.insert_or_assign(id, erreur); });
                if (erreur.cas() == ErreurAirPlay::Cas::sessionPerdue &&
                    erreur.cause() == ErreurAirPlay::CausePerte::fermeeParEnceinte)
                    repriseParUnAutreAppareil(id);
            }
        } else if (etat.cas() == EtatEnceinte::Cas::allumee &&
                   (precedent == avant.end() || activite(precedent->second) != Activite::allumee)) {
            // A speaker that comes on is activity on the rooms; a new level of one already on is not.
            noteActivite();
        }
    }
    for (const auto& [id, etat] : avant)
        if (!nouveaux.contains(id)) note("pièce « " + nomJournal(id) + " » : éteinte");

    etats.regle(std::move(nouveaux));
    volumeVuEnPlace();
    diffusion_->demandeReconciliation();
    examineReprise();
}

void Etat::recoisProcessus(std::vector<ProcessusAudio> nouveaux) {
    std::erase_if(nouveaux, [this](const ProcessusAudio& processus) { return processus.pid == moi_; });
    processus_ = std::move(nouveaux);
    noteSortieAudioEnEcoute();
    majSourceAuto();
    majLecture();
    majAilleurs();
    examineReprise();
    diffusion_->demandeReconciliation();
}

void Etat::surveilleReseauLocal() {
    // Nothing says whether the local network is reachable: seeing a speaker proves it is. On this system
    // none seen means Avahi's daemon is not running or a firewall drops multicast DNS, unless what was seen
    // announces AirPlay 1 only.
    const std::weak_ptr<Etat> faible = weak_from_this();
    Auralin::lance(principal_, [faible]() -> asio::awaitable<void> {
        co_await dors(attenteReseauLocal); // cut short by cancellation: the same steps follow
        const auto etat = faible.lock();
        if (!etat) co_return;
        etat->attenteReseauFinie.regle(true);
        if (etat->premierePieceVue()) co_return;
        if (const auto& noms = etat->recepteursAirPlay1Seul(); !noms.empty()) {
            // The network works: what was seen announces a protocol the sender does not list.
            const auto liste = listeNoms(noms);
            const bool un = noms.size() == 1;
            etat->note("ATTENTION réseau local : aucune pièce listée après 10 s ; " + liste +
                       (un ? " annonce" : " annoncent") + " seulement AirPlay 1 (_raop._tcp sans _airplay._tcp)" +
                       (un ? ", pas listé" : ", pas listés") + ". docs/linux.md donne le fichier de service avahi qui " +
                       (un ? "l'annonce" : "les annonce") + " aussi en AirPlay.");
            co_return;
        }
        etat->note("ATTENTION réseau local : aucune pièce vue après 10 s. avahi-daemon ne tourne sans doute "
                   "pas, ou le pare-feu de cet ordinateur bloque le mDNS (UDP 5353) : vérifiez "
                   "« systemctl status avahi-daemon » et le pare-feu. Détail de l'envoi : sdk.log, à côté du "
                   "journal de l'app.");
    });
}

} // namespace Auralin
