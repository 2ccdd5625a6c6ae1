/*
 * Creates and ends an AirPlay 1 session, answers questions about it, and runs each control request
 * as a recorded step. `echange` opens a step with `debute`, sends through `client_` and closes the
 * step with `note`, which adds it to the list that `bilan` returns. `verifieSuite` turns a pending
 * loss or abandonment into an exception, and `change` publishes a new state to the observers.
 * Queries pass through `surLaSession`, while audio blocks go straight to `flux_`.
 */
#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/NomJournal.hpp"
#include "fondation/Aleatoire.hpp"

#include <limits>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;


// Instances must be owned by a shared_ptr, because `aLAbri` calls shared_from_this.
std::shared_ptr<RaopSession> RaopSession::cree(asio::any_io_executor executeur, RaopCible cible,
                                               std::shared_ptr<const HorlogeCommune> horloge,
                                               std::shared_ptr<HorlogeServeurTemps> serveurTemps,
                                               RaopReglages reglages, BilanTemps bilanTemps) {
    return std::shared_ptr<RaopSession>(new RaopSession(std::move(executeur), std::move(cible),
                                                        std::move(horloge), std::move(serveurTemps), reglages,
                                                        std::move(bilanTemps)));
}

// Without a `bilanTemps`, the report is read from the time server, which must then not be null;
// the lambda holds the server itself and not the session. `bilanTemps_` and `flux_` read members
// initialised before them, so the order of declaration in the class matters. The identifier is the
// low 32 bits of a random 64-bit number.
RaopSession::RaopSession(asio::any_io_executor executeur, RaopCible cible,
                         std::shared_ptr<const HorlogeCommune> horloge,
                         std::shared_ptr<HorlogeServeurTemps> serveurTemps, RaopReglages reglages,
                         BilanTemps bilanTemps)
    : executeur_(executeur), serie_(Auralin::nouvelleSerie(executeur)), cible_(std::move(cible)),
      horloge_(std::move(horloge)), serveurTemps_(std::move(serveurTemps)), reglages_(reglages),
      bilanTemps_(bilanTemps ? std::move(bilanTemps)
                             : BilanTemps([serveur = serveurTemps_] { return serveur->bilan(); })),
      identifiant_(static_cast<std::uint32_t>(Auralin::aleatoire64())),
      flux_(std::make_shared<RaopFluxAudio>(executeur, identifiant_, reglages_.trames)) {}

// The tasks hold the session weakly and would end at their next look; they are stopped now so that nothing
// of the session is sent once it is gone.
RaopSession::~RaopSession() {
    if (tacheControle_.valide()) tacheControle_.annule();
    if (tacheMaintien_.valide()) tacheMaintien_.annule();
    if (synchro_) synchro_->arrete();
}

AudioEncodage RaopSession::encodageAttendu() const noexcept {
    return reglages_.trames == RaopTrames::brutes ? AudioEncodage::pcm : AudioEncodage::alac;
}

// The limit passed is the largest a size_t can hold, in practice none.
Auralin::Flux<RaopEtat>::Abonnement RaopSession::etats() {
    return observateurs_.abonne(std::numeric_limits<std::size_t>::max());
}

// Touches no session state but `flux_`, which exists from construction, so it needs neither a wait
// nor a null test.
bool RaopSession::envoie(const AudioBloc& bloc) noexcept {
    return flux_->envoie(bloc, false, false);
}

// The lambda captures nothing and takes the session as a parameter. A capture would live in the
// temporary lambda, whereas a parameter is kept in the coroutine frame. The other queries below
// follow the same pattern.
asio::awaitable<RaopEtat> RaopSession::etat() {
    return surLaSession([](RaopSession& s) -> asio::awaitable<RaopEtat> { co_return s.etatCourant_; }(*this));
}

asio::awaitable<std::optional<double>> RaopSession::volumeOrigineDecibels() {
    return surLaSession(
        [](RaopSession& s) -> asio::awaitable<std::optional<double>> { co_return s.volumeOrigine_; }(*this));
}

asio::awaitable<std::optional<std::uint32_t>> RaopSession::departContigu() {
    return surLaSession([](RaopSession& s) -> asio::awaitable<std::optional<std::uint32_t>> {
        co_return s.departContigu_;
    }(*this));
}

asio::awaitable<RaopBilan> RaopSession::bilan() {
    // The body never suspends between the first field and the last, so no other coroutine on the
    // same serial executor can change a value halfway through the snapshot.
    return surLaSession([](RaopSession& s) -> asio::awaitable<RaopBilan> {
        RaopBilan b;
        b.etat = s.etatCourant_;
        b.etapes = s.etapes_.faites;
        b.audio = s.flux_->compteurs();
        b.controle = s.controle_;
        if (s.synchro_) b.synchro = s.synchro_->bilan();
        b.maintiensEnvoyes = s.maintiensEnvoyes_;
        b.maintiensEnEchec = s.maintiensEnEchec_;
        b.volumeOrigineDecibels = s.volumeOrigine_;
        b.sourceVolumeOrigine = s.sourceOrigine_;
        b.volumeRegleDecibels = s.volumeRegle_;
        b.volumesDemandes = static_cast<int>(s.volumesDemandes_.size());
        b.volumeConfirme = s.volumeConfirme_;
        b.volumeChangeAilleursDecibels = s.volumeChangeAilleurs_;
        b.volumeFinal = s.volumeFinal_;
        b.teardownAcquitte = s.teardownAcquitte_;
        b.progressions = s.progressions_;
        b.sessionRTSP = s.sessionRTSP_;
        b.portAudio = s.portAudio_;
        b.portControleEnceinte = s.portControleEnceinte_;
        b.portTempsEnceinte = s.portTempsEnceinte_;
        if (s.socketControle_) b.portControleLocal = s.socketControle_->portLocal();
        // The time figures keep their defaults until there is a SETUP instant or a speaker
        // address. A single copy of the report feeds all three, so they agree with each other.
        if (s.temps_.instantSetup() || !s.adresseEnceinte_.empty()) {
            const auto temps = s.bilanTemps_();
            b.demandesDeTemps = static_cast<int>(s.temps_.demandes(temps));
            b.derniereDemandeDeTemps = s.temps_.derniere(temps);
            b.premiereDemandeDeTempsApresSetup = s.temps_.premiereApresSetup(temps);
        }
        co_return b;
    }(*this));
}

// Runs the work as a task of its own on `serie_`, not inside the caller's coroutine. The closure
// owns both the work and a strong pointer to the session, so the session does not depend on the
// caller keeping its own.
asio::awaitable<void> RaopSession::aLAbri(CorpsALAbri corps) {
    auto tache = Auralin::lance(serie_, [session = shared_from_this(), corps = std::move(corps)]() {
        return corps(*session);
    });
    // The task gives its failure back as a value; throwing it here makes it reach the caller as if
    // the work had been awaited directly.
    auto echec = co_await tache.resultat();
    if (echec) throw *echec;
}

std::string RaopSession::prefixe() const {
    return Journal::nomBorne(cible_.nom) + " (" + cible_.hote + ")";
}

// Only steps of the opening phase show in the published state; later ones are timed and recorded
// without changing it.
void RaopSession::debute(std::string nom) {
    etapes_.debute(std::move(nom));
    if (phase_ == Phase::ouverture) change(RaopEtat::ouverture(etapes_.enCours));
}

// The log line reads the step's fields, so it must be written before the step is moved into the
// list.
void RaopSession::note(RaopEtape etape) {
    Journal::info(categorie, [&] {
        return ligneEtape(prefixe(), etape.nom, etape.statut, etape.erreur, etape.duree, etape.complement);
    });
    etapes_.faites.push_back(std::move(etape));
}

// `accepteEchec` covers only a refusal that was answered: a 404 is then recorded with its status
// and reason but no error, and the reply is returned. A failure of the request itself, with no
// reply, is recorded and thrown in both cases.
asio::awaitable<ReponseRTSP>
RaopSession::echange(RequeteRTSP requete, std::string etape, std::optional<Duree> delai, bool accepteEchec,
                     std::function<std::optional<std::string>(const ReponseRTSP&)> complement) {
    // Thrown before `debute`, so a session without a connection records no step.
    if (!client_) throw ErreurAirPlay::etatInvalide("session sans connexion de contrôle");
    debute(etape);
    // Copies are taken before the wait: another step may replace the start time, the request is
    // moved away while its method is still needed for the error, and `client_` may change
    // meanwhile.
    const auto debut = etapes_.debut;
    const auto methode = requete.methode;
    auto client = client_;
    ReponseRTSP reponse;
    try {
        auto lue = co_await client->envoie(std::move(requete), delai.value_or(reglages_.delaiRequete), true);
        reponse = std::move(lue);
    } catch (const ErreurAirPlay& e) {
        note(RaopEtape{etape, std::nullopt, HorlogeContinue::now() - debut, e, std::nullopt});
        throw;
    }
    const auto duree = HorlogeContinue::now() - debut;
    // Called for refusals as well as successes, so `complement` must cope with a reply of any
    // status.
    auto texte = complement ? complement(reponse) : std::nullopt;
    if (reponse.estReussie()) {
        note(RaopEtape{etape, reponse.statut, duree, std::nullopt, std::move(texte)});
        co_return reponse;
    }
    auto erreur = ErreurAirPlay::depuisStatut(reponse.statut, methode);
    // The reason comes first, then the extra text if there is one: "Not Found" and "x" give "Not
    // Found, x".
    auto raison = reponse.raison + (texte ? ", " + *texte : std::string());
    note(
        RaopEtape{etape, reponse.statut, duree, accepteEchec ? std::nullopt : std::optional(erreur), raison});
    if (!accepteEchec) throw erreur;
    co_return reponse;
}

// Meant to be called between two steps of the opening. The stop is first made the current step, so
// that it is the one named when the exception leaves.
void RaopSession::verifieSuite() {
    if (auto arret = arretOuverture(perteOuverture_, abandonDemande_)) {
        debute(std::move(arret->etape));
        throw arret->erreur;
    }
}

void RaopSession::change(RaopEtat etat) {
    // Observers are not told the same state twice in a row. The member is assigned before the
    // publication, which moves `etat` away.
    if (etat == etatCourant_) return;
    etatCourant_ = etat;
    observateurs_.publie(std::move(etat));
}

// Returns whether the session still stands after this keep-alive. An answer of any status gives
// true, since it shows that the connection works: a 503 is counted as a failure and logged,
// nothing more. A result that comes in after the keep-alive was stopped is not counted at all.
bool RaopSession::note(const ResultatMaintien& maintien, bool fermeeParLEnceinte) {
    if (maintienArrete_) return false;
    ++maintiensEnvoyes_;
    if (const auto* statut = std::get_if<int>(&maintien)) {
        if (*statut >= 200 && *statut <= 299) return true;
        ++maintiensEnEchec_;
        Journal::info(categorie, [&] { return prefixe() + " : maintien → " + std::to_string(*statut); });
        return true;
    }
    // No status means that the request itself failed. The loss is signalled with both the cause,
    // which depends on whether the speaker closed the connection, and the raw error.
    ++maintiensEnEchec_;
    const auto& echec = std::get<ErreurAirPlay>(maintien);
    signalePerte(ErreurAirPlay::sessionPerdue(ErreurAirPlay::causePerte(echec, fermeeParLEnceinte)), echec);
    return false;
}

} // namespace AuralinAirPlay
