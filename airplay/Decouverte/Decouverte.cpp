/*
 * Browses the network for AirPlay speakers, reads each one's details and publishes the list of
 * those that can be offered. Browse events arrive through traite, which updates the tables; each
 * new device gets a preparation that resolves its address and reads its info, and termine records
 * the outcome. Changes end in publie, which refreshes the list, answers pending searches and arms
 * the next wake-up. Subscribers, searches and surveys each hold a claim: the first starts browsing
 * and the last one gone stops it and empties the tables. Those tables are worked on in the strand
 * serie_.
 */
#include "airplay/Decouverte/Decouverte.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Decouverte/DecouverteCle.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/CasseASCII.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/VoieRetour.hpp"
#include "plateforme/ComparaisonTextes.hpp"

#include <asio/post.hpp>

#include <algorithm>
#include <utility>

namespace AuralinAirPlay {
namespace {

constexpr std::string_view categorie = "decouverte";
constexpr std::string_view typeAirPlay = "_airplay._tcp";
constexpr std::string_view typeRaop = "_raop._tcp";

// Avahi has no local network permission to refuse: every browse failure is a network failure.
ErreurAirPlay decrit(const std::string& description) {
    return ErreurAirPlay::reseau("Bonjour en échec : " + description);
}

// Whole seconds, cut and not rounded: 1500 ms reads "1 s".
std::string secondes(Auralin::Duree duree) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duree).count()) + " s";
}

std::string texteAdresse(const std::optional<AdresseEnceinte>& adresse) {
    return adresse ? adresse->hote + ":" + std::to_string(adresse->port) : "adresse IPv4 introuvable";
}

} // namespace

// The instance must be owned by a shared_ptr from the start, because the methods call
// shared_from_this and weak_from_this to keep it alive, or to check that it still is, across
// queued work.
std::shared_ptr<Decouverte> Decouverte::cree(const asio::any_io_executor& executeur,
                                             DecouverteServices services) {
    return std::shared_ptr<Decouverte>(new Decouverte(executeur, std::move(services)));
}

Decouverte::Decouverte(const asio::any_io_executor& executeur, DecouverteServices services)
    : serie_(Auralin::nouvelleSerie(executeur)), services_(std::move(services)) {}

Decouverte::Abonnement Decouverte::enceintes() {
    const auto id = Auralin::Uuid::aleatoire();
    // Registration and removal both go through the strand in this order, so a stream closed at once is
    // registered, then removed.
    auto abonnement = flux_.abonne(1, [faible = weak_from_this(), versSerie = Auralin::VoieRetour(serie_), id] {
        versSerie.poste([faible, id] {
            if (auto soi = faible.lock()) soi->desabonne(id);
        });
    });
    asio::post(serie_, [soi = shared_from_this(), id] { soi->abonne(id); });
    return abonnement;
}

// Unlike enceintes, this takes no claim on browsing: the stream gets new names only while a
// subscriber, a search or a survey keeps the browsers running.
Auralin::Flux<std::vector<std::string>>::Abonnement Decouverte::recepteursAirPlay1Seul() {
    return fluxAirPlay1Seul_.abonne(1);
}

asio::awaitable<std::optional<ErreurAirPlay>> Decouverte::erreurNavigation() {
    auto soi = shared_from_this();
    // The instance is passed as a parameter and not captured: a coroutine's frame keeps its own
    // parameters, whereas captures live in the lambda object, which is gone at the end of this
    // statement, before the body runs.
    auto lecture = [](std::shared_ptr<Decouverte> soi) -> asio::awaitable<std::optional<ErreurAirPlay>> {
        co_return soi->pannePrincipale();
    }(soi);
    co_return co_await Auralin::entre(serie_, std::move(lecture));
}

// Both service types can fail at once, so the failure with the smallest technical detail is taken.
// The choice then depends on the texts and not on which browser failed first.
std::optional<ErreurAirPlay> Decouverte::pannePrincipale() const {
    if (pannes_.empty()) return std::nullopt;
    const auto premiere = std::min_element(pannes_.begin(), pannes_.end(), [](const auto& a, const auto& b) {
        return a.second.detailTechnique().value_or("") < b.second.detailTechnique().value_or("");
    });
    return premiere->second;
}

asio::awaitable<DecouverteEnceinte> Decouverte::cherche(DecouverteCritere critere, Auralin::Duree delai,
                                                        bool relire) {
    // Held in this coroutine's frame so that the instance outlives chercheIci, which works through
    // a bare this pointer.
    auto soi = shared_from_this();
    auto recherche = chercheIci(std::move(critere), delai, relire);
    co_return co_await Auralin::entre(serie_, std::move(recherche));
}

asio::awaitable<DecouverteEnceinte> Decouverte::chercheIci(DecouverteCritere critere, Auralin::Duree delai,
                                                           bool relire) {
    if (fermee_ || co_await Auralin::estAnnulee()) throw ErreurAirPlay::annulee();
    const auto id = Auralin::Uuid::aleatoire();
    auto resultat = std::make_shared<Auralin::RepriseUnique<IssueRecherche>>();
    auto minuterie = Auralin::lance(serie_, [soi = shared_from_this(), id, delai]() -> asio::awaitable<void> {
        if (co_await Auralin::dors(delai)) soi->expire(id);
    });
    // The criterion is copied, not moved, since it is used again below. The search must be in the
    // table before examine or expire looks it up by id; an unknown id is ignored by both.
    recherches_.emplace(id, Recherche{critere, resultat, std::move(minuterie)});
    ajouteConsommateur();
    // Devices already known may need another read. With relire, each matching device is read
    // again; without it, only those whose last read ended in an error. A read already running is
    // left alone, and its result will serve this search too. When this search has just started the
    // browsing, no device is known yet and the loop does nothing.
    for (const auto& cle : clesConcernees(critere)) {
        const auto& suivi = suivis_.at(cle);
        if (suivi.enCours) continue;
        if (relire)
            lancePreparation(cle, "relecture demandée");
        else if (suivi.preparations > 0 && suivi.derniereErreur)
            lancePreparation(cle, "recherche");
    }
    // Answers at once when the matching devices are already read. A read launched just above has
    // set enCours, so the search then waits for termine to publish.
    examine(id);
    auto attente = resultat->attends(ErreurAirPlay::annulee());
    auto issue = co_await std::move(attente);
    // Done before throwing as well as before returning, so that a failed search also gives back
    // its claim on browsing.
    termineRecherche(id);
    if (const auto* erreur = std::get_if<ErreurAirPlay>(&issue)) throw *erreur;
    co_return std::get<DecouverteEnceinte>(std::move(issue));
}

asio::awaitable<DecouverteReleve> Decouverte::releve(Auralin::Duree pendant) {
    auto soi = shared_from_this();
    auto releve = releveIci(pendant);
    co_return co_await Auralin::entre(serie_, std::move(releve));
}

asio::awaitable<DecouverteReleve> Decouverte::releveIci(Auralin::Duree pendant) {
    if (fermee_) throw ErreurAirPlay::annulee();
    ajouteConsommateur();
    // A false result means the wait was cut short; the claim has to be given back on this path
    // too, or browsing would go on with nobody reading.
    if (!co_await Auralin::dors(pendant)) {
        retireConsommateur();
        throw ErreurAirPlay::annulee();
    }
    auto releve = constateReleve();
    const auto panne = pannePrincipale();
    // The last claim gone, browsing stops and forgets everything: the snapshot is taken before.
    retireConsommateur();
    // A browse failure matters only when no speaker was found: with one speaker listed and one
    // service type in failure, the survey is still returned.
    if (releve.enceintes.empty() && panne) throw *panne;
    co_return releve;
}

// Sorts the followed devices into those still waiting and those unreachable, next to the published
// and the discarded ones. A device counts as waiting while its read runs, before its first result,
// or while its other announcement may still come, so it is not reported as unreachable too early.
// Reachable devices need no entry here, as the published list covers them.
DecouverteReleve Decouverte::constateReleve() const {
    DecouverteReleve releve{.enceintes = etatPublie_, .ecartes = {}, .injoignables = {}, .enAttente = {}};
    // Filed by service name: already in order.
    for (const auto& [nom, ecarte] : ecartes_)
        releve.ecartes.push_back(ecarte);
    for (const auto& [cle, suivi] : suivis_) {
        const auto& nom = suivi.annonce.point.nom;
        if (suivi.enCours || suivi.preparations <= 0 || attendSonAnnonceRaop(cle, suivi)) {
            releve.enAttente.push_back(nom);
        } else if (!suivi.joignable) {
            const auto modele = suivi.annonce.txt.find("model");
            releve.injoignables.push_back(DecouverteEcarte{
                nom, modele != suivi.annonce.txt.end() ? modele->second : "inconnu",
                suivi.derniereErreur ? suivi.derniereErreur->description() : "pas de réponse"});
        }
    }
    std::stable_sort(
        releve.injoignables.begin(), releve.injoignables.end(),
        [](const DecouverteEcarte& a, const DecouverteEcarte& b) { return a.nomService < b.nomService; });
    std::sort(releve.enAttente.begin(), releve.enAttente.end());
    return releve;
}

// Groups all followed devices, including unread and unreachable ones, so that a search can
// recognise its target before it is published. The first matching group wins.
std::optional<DecouverteEnceinte> Decouverte::groupeVise(const DecouverteCritere& critere) const {
    for (auto& enceinte : DecouverteEnceinte::regroupe(appareils(false)))
        if (critere.correspond(enceinte)) return std::move(enceinte);
    return std::nullopt;
}

// Goes from the matched group back to table keys by comparing identifiers, because a grouped
// device carries no key. A stereo pair can therefore yield two keys, and no match yields an empty
// list.
std::vector<std::string> Decouverte::clesConcernees(const DecouverteCritere& critere) const {
    const auto vise = groupeVise(critere);
    if (!vise) return {};
    std::vector<std::string> cles;
    for (const auto& [cle, suivi] : suivis_) {
        const auto identifiant = identifiantDe(suivi.annonce);
        if (std::any_of(
                vise->appareils.begin(), vise->appareils.end(),
                [&](const DecouverteAppareil& appareil) { return appareil.identifiant == identifiant; }))
            cles.push_back(cle);
    }
    return cles;
}

const DecouverteEnceinte* Decouverte::publiee(const IdentifiantEnceinte& id) const {
    const auto trouvee =
        std::find_if(etatPublie_.begin(), etatPublie_.end(),
                     [&](const DecouverteEnceinte& enceinte) { return enceinte.id() == id; });
    return trouvee != etatPublie_.end() ? &*trouvee : nullptr;
}

// Settles a search once every device of its target has been read. For a pair with one member read
// and the other still in progress it returns without answering, and the next publie tries again. A
// published speaker wins even if a member had an error; otherwise the first error found is the
// answer, or introuvable if there is none.
void Decouverte::examine(const Auralin::Uuid& id) {
    const auto recherche = recherches_.find(id);
    if (recherche == recherches_.end()) return;
    const auto vise = groupeVise(recherche->second.critere);
    if (!vise) return;
    std::optional<ErreurAirPlay> erreur;
    for (const auto& cle : clesConcernees(recherche->second.critere)) {
        const auto& suivi = suivis_.at(cle);
        if (suivi.enCours || suivi.preparations <= 0 || attendSonAnnonceRaop(cle, suivi)) return;
        if (!erreur) erreur = suivi.derniereErreur;
    }
    if (const auto* enceinte = publiee(vise->id()))
        recherche->second.resultat->reprend(*enceinte);
    else
        recherche->second.resultat->reprend(erreur.value_or(ErreurAirPlay::introuvable()));
}

// The deadline asks less than examine: a published speaker is returned even if a member is still
// being read. Failing that, the answer is the first error of a matching device, then a browse
// failure, then introuvable, from the most specific cause to the least.
void Decouverte::expire(const Auralin::Uuid& id) {
    const auto recherche = recherches_.find(id);
    if (recherche == recherches_.end()) return;
    const auto& critere = recherche->second.critere;
    if (const auto vise = groupeVise(critere)) {
        if (const auto* enceinte = publiee(vise->id())) {
            Journal::info(categorie, critere.description() +
                                         " rendue à l'échéance, un membre de la paire encore en lecture");
            recherche->second.resultat->reprend(*enceinte);
            return;
        }
    }
    for (const auto& cle : clesConcernees(critere)) {
        if (const auto& erreur = suivis_.at(cle).derniereErreur) {
            recherche->second.resultat->reprend(*erreur);
            return;
        }
    }
    recherche->second.resultat->reprend(pannePrincipale().value_or(ErreurAirPlay::introuvable()));
}

// Runs when the search resumes, whatever its outcome. The early return makes a second call
// harmless to the claim count, which must drop once per search.
void Decouverte::termineRecherche(const Auralin::Uuid& id) {
    const auto recherche = recherches_.find(id);
    if (recherche == recherches_.end()) return;
    recherche->second.minuterie.annule();
    recherches_.erase(recherche);
    retireConsommateur();
}

// The id set keeps the count exact: an id inserted twice takes one claim, and desabonne gives back
// a claim only for an id it really removed.
void Decouverte::abonne(const Auralin::Uuid& id) {
    if (abonnes_.insert(id).second) ajouteConsommateur();
}

void Decouverte::desabonne(const Auralin::Uuid& id) {
    if (abonnes_.erase(id) > 0) retireConsommateur();
}

// Browsing follows the count. A subscriber brings it to 1 and starts the browsers, a search makes
// it 2 and starts nothing; when the search ends it is 1 again and browsing goes on, and at 0
// retireConsommateur stops it. After closing, the count still moves but starts and stops nothing.
void Decouverte::ajouteConsommateur() {
    if (++consommateurs_ == 1 && !fermee_) demarre();
}

void Decouverte::retireConsommateur() {
    if (consommateurs_ > 0 && --consommateurs_ == 0 && !fermee_) arrete();
}

void Decouverte::ferme() {
    asio::post(serie_, [soi = shared_from_this()] { soi->fermeIci(); });
}

void Decouverte::fermeIci() {
    if (fermee_) return;
    // Set before the searches are resumed: as they end they give back their claims, and the flag
    // keeps the last one from running arrete a second time.
    fermee_ = true;
    if (consommateurs_ > 0) arrete();
    // Each search resumes on its own and takes itself out of the table then.
    for (const auto& [id, recherche] : recherches_)
        recherche.resultat->reprend(ErreurAirPlay::annulee());
}

void Decouverte::demarre() {
    const auto generation = ++generation_;
    for (const auto type : {TypeService::airPlay, TypeService::raop}) {
        // The browser's receiver runs on Avahi's thread: it only queues the event on the strand, where the
        // run number tells events of an ended run apart.
        auto recepteur = [faible = weak_from_this(), versSerie = Auralin::VoieRetour(serie_), type,
                          generation](AuralinPlateforme::EvenementBonjour evenement) {
            versSerie.poste([faible, type, generation, evenement = std::move(evenement)] {
                if (auto soi = faible.lock()) soi->traite(evenement, type, generation);
            });
        };
        navigateurs_.push_back(services_.navigue(
            std::string(type == TypeService::airPlay ? typeAirPlay : typeRaop), std::move(recepteur)));
    }
    Journal::detail(categorie, "navigation Bonjour lancée (" + std::string(typeAirPlay) + ", " +
                                   std::string(typeRaop) + ")");
}

// Returns to an empty state so that the next run starts afresh. Tasks are cancelled before their
// records are dropped, and the wake-up handle is reset because programmeReveil does nothing while
// one is held. The counter compteurSuivis_ is left running, so a number from this run cannot match
// a record of the next, and airPlay1Signales_ is left as it is, so a name already logged is not
// logged again.
void Decouverte::arrete() {
    navigateurs_.clear();
    for (auto& [cle, suivi] : suivis_) {
        if (suivi.preparation.valide()) suivi.preparation.annule();
        if (suivi.relance.valide()) suivi.relance.annule();
    }
    suivis_.clear();
    annoncesRaop_.clear();
    clesAirPlay_.clear();
    ecartes_.clear();
    if (reveil_.valide()) reveil_.annule();
    reveil_ = {};
    raopSeules_.clear();
    publieAirPlay1Seul({});
    pannes_.clear();
    // Nobody reads now; a later subscriber starts from the empty list.
    etatPublie_.clear();
    flux_.publie(etatPublie_);
    Journal::detail(categorie, "navigation Bonjour arrêtée");
}

void Decouverte::traite(const AuralinPlateforme::EvenementBonjour& evenement, TypeService type,
                        std::int64_t generation) {
    // Two checks for late events: between runs the number is unchanged but the count is zero, and
    // after a restart the count is positive again but the number has moved on.
    if (fermee_ || generation != generation_ || consommateurs_ < 1) return;
    const auto nomType = type == TypeService::airPlay ? typeAirPlay : typeRaop;
    if (const auto* resultats =
            std::get_if<AuralinPlateforme::EvenementBonjour::Resultats>(&evenement.valeur)) {
        std::vector<Annonce> annonces;
        for (const auto& service : resultats->services) {
            Annonce annonce{service.point, service.port, {}};
            // Keys are lowered so that later lookups such as "deviceid" also find "deviceID". If
            // two keys differ only in case, the first one is kept.
            for (const auto& [cle, valeur] : service.txt)
                annonce.txt.emplace(Auralin::minusculesASCII(cle), valeur);
            annonces.push_back(std::move(annonce));
        }
        if (type == TypeService::airPlay)
            metsAJourAirPlay(std::move(annonces));
        else
            metsAJourRaop(annonces);
        // Needed after either type of result, since a device is AirPlay 1 only by comparison of
        // both tables. It also drops entries whose announcement has gone, before publie can lead
        // to a lookup on them.
        examineAirPlay1Seul();
    } else if (const auto* panne =
                   std::get_if<AuralinPlateforme::EvenementBonjour::Panne>(&evenement.valeur)) {
        auto erreur = decrit(panne->description);
        const auto precedente = pannes_.find(type);
        // The same failure repeated is logged once; a different text, or a failure after a
        // recovery, is logged again.
        if (precedente == pannes_.end() || !(precedente->second == erreur))
            Journal::erreur(categorie, std::string(nomType) + " : " + erreur.detailOuDescription());
        pannes_.insert_or_assign(type, std::move(erreur));
    } else {
        pannes_.erase(type);
    }
    publie();
}

// Takes the complete current list, not a change to it: a followed device absent from it is
// dropped. Sorting by name first makes the outcome independent of arrival order when two
// announcements share a key, as try_emplace below keeps the first.
void Decouverte::metsAJourAirPlay(std::vector<Annonce> annonces) {
    std::stable_sort(annonces.begin(), annonces.end(),
                     [](const Annonce& a, const Annonce& b) { return a.point.nom < b.point.nom; });
    std::map<std::string, Annonce> actuelles;
    std::map<std::string, DecouverteEcarte> ecartes;
    clesAirPlay_.clear();
    for (auto& annonce : annonces) {
        // Recorded before the Mac filter, so a Mac that also announces the older service is not
        // mistaken for an AirPlay 1 only receiver.
        if (const auto id = annonce.txt.find("deviceid"); id != annonce.txt.end())
            clesAirPlay_.insert(DecouverteCle::normalise(id->second));
        const auto modele = annonce.txt.contains("model") ? annonce.txt.at("model") : std::string();
        if (modele.starts_with("Mac") || modele.starts_with("iMac")) {
            const auto& nom = annonce.point.nom;
            if (!ecartes_.contains(nom) && !ecartes.contains(nom))
                Journal::detail(categorie,
                                "« " + nom + " » (" + modele + ") écarté : un Mac n'est pas une enceinte");
            ecartes.insert_or_assign(nom, DecouverteEcarte{nom, modele, "Mac"});
            continue;
        }
        // The "nom:" prefix keeps a device without an identifier apart from the keys made of
        // normalised identifiers.
        const auto id = annonce.txt.find("deviceid");
        auto cle =
            id != annonce.txt.end() ? DecouverteCle::normalise(id->second) : "nom:" + annonce.point.nom;
        actuelles.try_emplace(std::move(cle), std::move(annonce));
    }
    ecartes_ = std::move(ecartes);

    std::erase_if(suivis_, [&](auto& entree) {
        auto& [cle, suivi] = entree;
        if (actuelles.contains(cle)) return false;
        if (suivi.preparation.valide()) suivi.preparation.annule();
        if (suivi.relance.valide()) suivi.relance.annule();
        // The service name, not the key: a key is the device's hardware address.
        Journal::detail(categorie, "« " + suivi.annonce.point.nom + " » a disparu");
        return true;
    });
    for (auto& [cle, annonce] : actuelles) {
        if (const auto suivi = suivis_.find(cle); suivi != suivis_.end()) {
            // A known device keeps its address, info and retry count; only the announcement is
            // replaced. No new read starts here, and a running one goes on with the copy it was
            // given.
            suivi->second.annonce = std::move(annonce);
            continue;
        }
        Suivi suivi;
        suivi.annonce = std::move(annonce);
        // The number tells two lives of one key apart: if a device vanishes as number 3 and
        // returns as number 4, a read or retry still holding 3 is turned away by suiviActuel.
        suivi.numero = ++compteurSuivis_;
        suivi.vu = Auralin::HorlogeContinue::now();
        suivis_.emplace(cle, std::move(suivi));
        lancePreparation(cle, std::nullopt);
    }
}

void Decouverte::metsAJourRaop(const std::vector<Annonce>& annonces) {
    std::map<std::string, Annonce> table;
    for (const auto& annonce : annonces) {
        const auto arobase = annonce.point.nom.find('@');
        // Without text before the "@" there is no device identifier to match with the other
        // service, so the announcement is skipped.
        if (arobase == std::string::npos || arobase == 0) continue;
        table.try_emplace(DecouverteCle::normalise(std::string_view(annonce.point.nom).substr(0, arobase)),
                          annonce);
    }
    annoncesRaop_ = std::move(table);
}

// Keeps raopSeules_ to the devices announced by the older service alone. try_emplace leaves the
// first-seen time of an entry already there, so repeated events do not extend its wait. The public
// list is rebuilt at once only when a device already reported has left; new entries wait for the
// wake-up.
void Decouverte::examineAirPlay1Seul() {
    bool change = false;
    std::erase_if(raopSeules_, [&](const auto& entree) {
        const bool finie = !annoncesRaop_.contains(entree.first) || clesAirPlay_.contains(entree.first);
        change = change || (finie && entree.second.constatee);
        return finie;
    });
    for (const auto& [cle, annonce] : annoncesRaop_)
        if (!clesAirPlay_.contains(cle)) raopSeules_.try_emplace(cle, Seule{Auralin::HorlogeContinue::now()});
    if (change) constateAirPlay1Seul();
}

// Reports the receivers whose wait is over, and relies on each key of raopSeules_ still being in
// annoncesRaop_, which examineAirPlay1Seul ensures. The log is written once per name while the
// list is rebuilt each time; two receivers with the same name give one entry.
void Decouverte::constateAirPlay1Seul() {
    const auto maintenant = Auralin::HorlogeContinue::now();
    std::vector<std::string> noms;
    for (auto& [cle, seule] : raopSeules_) {
        if (!seule.constatee && maintenant - seule.depuis < delaiAutreAnnonce) continue;
        seule.constatee = true;
        // The AirPlay 1 service name is "<device id>@<name>": the user knows the name.
        const auto& nomService = annoncesRaop_.at(cle).point.nom;
        const auto nom = nomService.substr(nomService.find('@') + 1);
        if (airPlay1Signales_.insert(nom).second)
            Journal::info(categorie, "« " + nom + " » annonce seulement AirPlay 1 (" + std::string(typeRaop) +
                                         " sans " + std::string(typeAirPlay) +
                                         ") : pas listé ; docs/linux.md dit comment l'annoncer aussi en AirPlay");
        noms.push_back(nom);
    }
    std::sort(noms.begin(), noms.end());
    noms.erase(std::unique(noms.begin(), noms.end()), noms.end());
    publieAirPlay1Seul(std::move(noms));
}

// True for a device that answers but does not yet qualify as AirPlay 2, while its second
// announcement may still arrive. It holds the device back from the list and keeps searches
// waiting. At exactly delaiAutreAnnonce the strict comparison turns false, so the wake-up set for
// that instant finds the wait over.
bool Decouverte::attendSonAnnonceRaop(const std::string& cle, const Suivi& suivi) const {
    return suivi.joignable && suivi.adresse && !annoncesRaop_.contains(cle) &&
           Auralin::HorlogeContinue::now() - suivi.vu < delaiAutreAnnonce && !appareil(cle, suivi).airPlay2();
}

void Decouverte::programmeReveil() {
    if (reveil_.valide()) return;
    // Every wait lasts as long and starts when its announcement is seen: none due before the one pending.
    std::optional<Auralin::Instant> premier;
    const auto retiens = [&premier](Auralin::Instant debut) {
        if (!premier || debut < *premier) premier = debut;
    };
    for (const auto& [cle, seule] : raopSeules_)
        if (!seule.constatee) retiens(seule.depuis);
    for (const auto& [cle, suivi] : suivis_)
        if (attendSonAnnonceRaop(cle, suivi)) retiens(suivi.vu);
    if (!premier) return;
    reveil_ = Auralin::lance(
        serie_,
        [soi = shared_from_this(), echeance = *premier + delaiAutreAnnonce]() -> asio::awaitable<void> {
            if (!co_await Auralin::dorsJusqua(echeance)) co_return;
            // Cleared before publie, which calls programmeReveil: with the old handle still in
            // place, that call would return at once and later waits would get no wake-up.
            soi->reveil_ = {};
            soi->constateAirPlay1Seul();
            soi->publie();
        });
}

void Decouverte::publieAirPlay1Seul(std::vector<std::string> noms) {
    // Readers are told of changes only, so rebuilding the same list, or clearing an empty one,
    // sends nothing.
    if (noms == airPlay1Publies_) return;
    airPlay1Publies_ = noms;
    fluxAirPlay1Seul_.publie(std::move(noms));
}

// At most one read runs per device: a call made during one is ignored. A pending retry is
// cancelled because this read replaces it.
void Decouverte::lancePreparation(const std::string& cle, const std::optional<std::string>& motif) {
    const auto trouve = suivis_.find(cle);
    if (trouve == suivis_.end() || trouve->second.enCours) return;
    auto& suivi = trouve->second;
    if (motif) Journal::detail(categorie, "« " + suivi.annonce.point.nom + " » relu (" + *motif + ")");
    if (suivi.relance.valide()) suivi.relance.annule();
    suivi.relance = {};
    suivi.enCours = true;
    suivi.preparation =
        Auralin::lance(serie_, [soi = shared_from_this(), cle, numero = suivi.numero,
                                annonce = suivi.annonce] { return soi->prepare(cle, numero, annonce); });
}

asio::awaitable<void> Decouverte::prepare(std::string cle, std::int64_t numero, Annonce annonce) {
    const auto& nom = annonce.point.nom;
    std::optional<AdresseEnceinte> adresse;
    for (int essai = 1; essai <= essaisResolution; ++essai) {
        auto resolution = services_.resous(annonce.point, delaiResolution);
        adresse = co_await std::move(resolution);
        // A record replaced or gone meanwhile is no longer this preparation's: it says nothing more.
        if (co_await Auralin::estAnnulee() || suiviActuel(cle, numero) == nullptr) co_return;
        if (adresse) break;
        Journal::detail(categorie,
                        "« " + nom + " » : adresse IPv4 non résolue (essai " + std::to_string(essai) + ")");
    }
    // No address after the last attempt ends the read as unreachable, without trying to fetch the
    // info.
    if (!adresse) {
        termine(cle, std::nullopt, DecouverteLecture::injoignable(ErreurAirPlay::introuvable()));
        co_return;
    }
    auto lectureInfo = services_.litInfo(*adresse, nom, delaiInfo);
    const auto lecture = co_await std::move(lectureInfo);
    if (co_await Auralin::estAnnulee() || suiviActuel(cle, numero) == nullptr) co_return;
    termine(cle, adresse, lecture);
}

void Decouverte::termine(const std::string& cle, const std::optional<AdresseEnceinte>& adresse,
                         const DecouverteLecture& lecture) {
    const auto trouve = suivis_.find(cle);
    if (trouve == suivis_.end()) return;
    auto& suivi = trouve->second;
    const auto& nom = suivi.annonce.point.nom;
    const auto adresseTexte = texteAdresse(adresse);
    suivi.enCours = false;
    suivi.preparation = {};
    ++suivi.preparations;
    // A failed resolution leaves the address from an earlier read in place; the device is still
    // withheld from the list, because joignable becomes false below.
    if (adresse) suivi.adresse = adresse;
    if (const auto* info = lecture.info()) {
        suivi.info = *info;
        suivi.joignable = true;
        suivi.derniereErreur.reset();
        suivi.relances = 0;
        Journal::detail(categorie, "« " + nom + " » joignable : " + adresseTexte + ", /info lu (" +
                                       std::to_string(info->tailleCorps) + " octets)");
    } else {
        const auto& erreur = *lecture.erreur();
        // A device that was reached but gave no usable info still counts as reachable, so it can
        // be listed. Its error is kept all the same, which makes the next search read it again,
        // and any info from an earlier read stays.
        suivi.joignable = lecture.estMuette();
        suivi.derniereErreur = erreur;
        const auto constat =
            lecture.estMuette()
                ? "« " + nom + " » joignable (" + adresseTexte +
                      ") mais /info sans réponse utilisable : " + erreur.description()
                : "« " + nom + " » injoignable (" + adresseTexte + ") : " + erreur.description();
        programmeRelance(suivi, cle, constat);
    }
    if (attendSonAnnonceRaop(cle, suivi))
        Journal::detail(categorie, "« " + nom + " » n'annonce pas AirPlay 2 : pas listé avant son annonce " +
                                       "AirPlay 1 (" + std::string(typeRaop) + "), attendue " +
                                       secondes(delaiAutreAnnonce) + " au plus");
    publie();
}

// Retries are counted per run of failures, and only a successful read sets the count back to zero.
// Once the limit is reached, a search can still trigger a read, but if that fails no automatic
// retry follows it.
void Decouverte::programmeRelance(Suivi& suivi, const std::string& cle, const std::string& constat) {
    if (suivi.relances >= relancesAutomatiques) {
        Journal::info(categorie, constat + " ; plus d'essai automatique, une recherche le retentera");
        return;
    }
    ++suivi.relances;
    suivi.relance = Auralin::lance(
        serie_, [soi = shared_from_this(), cle, numero = suivi.numero]() -> asio::awaitable<void> {
            if (co_await Auralin::dors(delaiRelance)) soi->relance(cle, numero);
        });
    Journal::info(categorie,
                  constat + " ; nouvel essai " + std::to_string(suivi.relances) + "/" +
                      std::to_string(relancesAutomatiques) + " dans " + secondes(delaiRelance));
}

void Decouverte::relance(const std::string& cle, std::int64_t numero) {
    auto* suivi = suiviActuel(cle, numero);
    if (suivi == nullptr) return;
    // Emptied first because lancePreparation cancels a retry it finds, and the one held here is
    // the very task now running.
    suivi->relance = {};
    lancePreparation(cle, "nouvel essai automatique");
}

Decouverte::Suivi* Decouverte::suiviActuel(const std::string& cle, std::int64_t numero) {
    const auto trouve = suivis_.find(cle);
    return trouve != suivis_.end() && trouve->second.numero == numero ? &trouve->second : nullptr;
}

DecouverteAppareil Decouverte::appareil(const std::string& cle, const Suivi& suivi) const {
    const auto& annonce = suivi.annonce;
    const auto raop = annoncesRaop_.find(cle);
    return {
        .identifiant = identifiantDe(annonce),
        .nomService = annonce.point.nom,
        .adresse = suivi.adresse.value_or(AdresseEnceinte{}),
        .txtAirPlay = annonce.txt,
        .txtRaop = raop != annoncesRaop_.end() ? raop->second.txt : TexteTXT{},
        .info = suivi.info,
        .portRaop = raop != annoncesRaop_.end() ? std::optional(raop->second.port) : std::nullopt,
    };
}

std::vector<DecouverteAppareil> Decouverte::appareils(bool offertsSeulement) const {
    std::vector<DecouverteAppareil> appareils;
    for (const auto& [cle, suivi] : suivis_) {
        if (offertsSeulement && (!(suivi.joignable && suivi.adresse) || attendSonAnnonceRaop(cle, suivi)))
            continue;
        appareils.push_back(appareil(cle, suivi));
    }
    return appareils;
}

// The list is updated before the searches are examined, since examine answers from etatPublie_.
// Subscribers hear only of a list that differs, but searches are examined each time, because a
// failed read can settle one without changing the list.
void Decouverte::publie() {
    auto liste = DecouverteEnceinte::regroupe(appareils(true));
    if (liste != etatPublie_) {
        etatPublie_ = liste;
        flux_.publie(std::move(liste));
    }
    // A search that ends meanwhile leaves the table: walk over the ids pending now.
    std::vector<Auralin::Uuid> enAttente;
    for (const auto& [id, recherche] : recherches_)
        enAttente.push_back(id);
    for (const auto& id : enAttente)
        examine(id);
    programmeReveil();
}

// Falls back to the service name when no identifier is announced. Upper case makes "ab:cd" and
// "AB:CD" the same speaker.
IdentifiantEnceinte Decouverte::identifiantDe(const Annonce& annonce) {
    const auto id = annonce.txt.find("deviceid");
    return IdentifiantEnceinte(
        AuralinPlateforme::enMajuscules(id != annonce.txt.end() ? id->second : annonce.point.nom));
}

} // namespace AuralinAirPlay
