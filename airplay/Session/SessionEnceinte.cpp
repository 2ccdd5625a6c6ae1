// The frame of the session actor: construction, published states, the step record and the report.

#include "airplay/Session/SessionEnceinte.hpp"

#include "fondation/Caracteres.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/CasseASCII.hpp"
#include "fondation/Aleatoire.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Tache.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace AuralinAirPlay {

namespace {

// Keys whose values the session's summaries mask on top of the log's own sensitive keys: they identify a
// group or a session across devices.
const std::set<std::string> clesMasqueesEnPlus{"tightsyncuid", "clusterleaderid", "groupuid",
                                               "sessionuuid", "channelid",       "clientuuid"};

// The key is lowercased before both lookups, so either set must hold lowercase entries to match:
// "groupUUID" becomes "groupuuid" and is masked, while an entry written with capitals would never
// be found.
bool estMasquee(const std::string& cle) {
    const auto minuscule = Auralin::minusculesASCII(cle);
    return std::ranges::find(Journal::clesSensibles, minuscule) != Journal::clesSensibles.end() ||
           clesMasqueesEnPlus.contains(minuscule);
}

// Renders one entry of a reply summary. Masking is decided from the key before the value is looked
// at, so a sensitive value stays out whatever its type. A value of a type not handled here, such
// as a nested one, leaves only its key.
std::string element(const std::string& cle, const ValeurPlist& valeur) {
    if (estMasquee(cle)) return cle + "=<masqué>";
    // A truth value is a number in a property list: 1 or 0.
    if (const auto* b = valeur.si<bool>()) return cle + "=" + (*b ? "1" : "0");
    if (const auto* i = valeur.si<std::int64_t>()) return cle + "=" + std::to_string(*i);
    if (const auto* u = valeur.si<std::uint64_t>()) return cle + "=" + std::to_string(*u);
    if (const auto* d = valeur.si<double>()) return cle + "=" + Auralin::texteDouble(*d);
    if (const auto* t = valeur.si<std::string>()) {
        // Hardware addresses, UUIDs and hexadecimal ids name devices: they stay out of the logs.
        const bool identifiant = t->size() >= 12 && std::ranges::all_of(*t, [](unsigned char c) {
            // The unsigned char parameter matters: std::isxdigit is undefined for negative values,
            // which the bytes of accented text can be as plain char.
            return std::isxdigit(c) || c == ':' || c == '-';
        });
        // A text like "00:11:22:33:44:55" has 17 bytes, all hexadecimal digits or separators, so
        // only its key is shown; "deadbeef" has 8 and is shown whole. The second test keeps long
        // texts from swamping the one-line summary.
        if (identifiant || Auralin::nombreDeCaracteres(*t) > 40) return cle;
        return cle + "=" + *t;
    }
    return cle;
}

// Each run of carriage returns and line feeds becomes one space.
std::string lignesJointes(const std::string& texte) {
    std::string resultat;
    bool dansUneCoupure = false;
    for (const char c : texte) {
        const bool finDeLigne = c == '\r' || c == '\n';
        if (!finDeLigne)
            resultat += c;
        else if (!dansUneCoupure)
            resultat += ' ';
        // Remembering whether the previous character was a break is what collapses a run:
        // "a\r\n\r\nb" gives "a b", with the space added at the first break only.
        dansUneCoupure = finDeLigne;
    }
    return resultat;
}

// The cast keeps the low 32 bits of the 64-bit draw.
std::uint32_t tireIdentifiant() { return static_cast<std::uint32_t>(Auralin::aleatoire64()); }

} // namespace

// The constructor is private, hence the plain new instead of std::make_shared. Shared ownership is
// required because the operations call shared_from_this. The two empty options mean no opening
// deadline and no expected volumes.
std::shared_ptr<SessionEnceinte> SessionEnceinte::cree(asio::any_io_executor executeur, SessionCible cible,
                                                       std::shared_ptr<const HorlogeCommune> horloge,
                                                       std::shared_ptr<HorlogeServeurTemps> serveurTemps,
                                                       SessionReglages reglages) {
    return std::shared_ptr<SessionEnceinte>(new SessionEnceinte(Auralin::nouvelleSerie(executeur), std::move(cible),
                                                                std::move(horloge), std::move(serveurTemps),
                                                                std::move(reglages), std::nullopt, std::nullopt));
}

// Members are initialised in their declaration order, not in the order of this list. The audio
// stream is built from strand_ and identifiant_, so both must stay declared before flux_.
SessionEnceinte::SessionEnceinte(asio::any_io_executor strand, SessionCible cible,
                                 std::shared_ptr<const HorlogeCommune> horloge,
                                 std::shared_ptr<HorlogeServeurTemps> serveurTemps, SessionReglages reglages,
                                 std::optional<Auralin::Instant> echeance,
                                 std::optional<std::vector<double>> volumesAttendus)
    : strand_(std::move(strand)), cible_(std::move(cible)), horloge_(std::move(horloge)),
      serveurTemps_(std::move(serveurTemps)), reglages_(std::move(reglages)), identifiant_(tireIdentifiant()),
      flux_(std::make_unique<SessionFluxAudio>(strand_, identifiant_)), echeance_(echeance),
      volumesAttendus_(std::move(volumesAttendus)) {}

// A destructor cannot await, so no goodbye is said to the speaker here; that belongs to ferme.
// Only background work is stopped, and the validity tests cover a session whose tasks were never
// launched.
SessionEnceinte::~SessionEnceinte() {
    if (tacheControle_.valide()) tacheControle_.annule();
    if (tacheMaintien_.valide()) tacheMaintien_.annule();
    if (synchro_) synchro_->arrete();
}

Auralin::Flux<SessionEtat>::Abonnement SessionEnceinte::etats() {
    return publies_.abonne(std::numeric_limits<std::size_t>::max());
}

// The read hops to the strand because the state is touched only there. The session is passed as a
// parameter, not captured, so the coroutine frame itself owns it and keeps it alive until the read
// is done.
asio::awaitable<SessionEtat> SessionEnceinte::etat() {
    co_return co_await Auralin::entre(strand_, [](auto moi) -> asio::awaitable<SessionEtat> {
        co_return moi->etatCourant_;
    }(shared_from_this()));
}

asio::awaitable<std::optional<double>> SessionEnceinte::volumeOrigineDecibels() {
    co_return co_await Auralin::entre(strand_, [](auto moi) -> asio::awaitable<std::optional<double>> {
        co_return moi->volumeOrigine_;
    }(shared_from_this()));
}

// Setting an equal state publishes nothing. The step name is part of the comparison, so two
// successive opening steps with different names are both published.
void SessionEnceinte::change(SessionEtat etat) {
    if (etat == etatCourant_) return;
    etatCourant_ = etat;
    publies_.publie(std::move(etat));
}

// Outside the opening a step is recorded without touching the published state, so an exchange
// during playback does not show as an opening. The name is read back from the record because the
// argument has been moved from.
void SessionEnceinte::debute(std::string etape) {
    etapes_.debute(std::move(etape));
    if (phase_ == Phase::ouverture) change(SessionEtat::ouverture(etapes_.enCours));
}

// The complement goes to the log only and is not kept in the record. Logging comes first because
// the step is then moved into the list that the report copies.
void SessionEnceinte::note(SessionEtape etape, std::optional<std::string> complement) {
    Journal::info("session", [&] {
        return ligneEtape(etiquette(), etape.nom, etape.statut, etape.erreur, etape.duree, complement);
    });
    etapes_.faites.push_back(std::move(etape));
}

// Lets the opening stop between exchanges instead of in the middle of one. A loss or a request to
// give up, such as the one fermeALAbri makes, is tested before the deadline and so wins when both
// apply. Each stop is begun as a step of its own before the throw, so observers see where the
// opening ended.
void SessionEnceinte::verifieSuite() {
    if (auto arret = arretOuverture(perteOuverture_, abandonDemande_)) {
        debute(std::move(arret->etape));
        throw arret->erreur;
    }
    if (echeance_ && Auralin::HorlogeContinue::now() >= *echeance_) {
        debute("échéance de la connexion de secours");
        throw ErreurAirPlay::delaiDepasse();
    }
}

// Runs one request as a named step and records how it ended: no reply, success or refusal. With
// accepteEchec a refusal is returned to the caller instead of thrown; a 404 is then recorded with
// its status and no error, yet the step's reussie() is still false.
asio::awaitable<ReponseRTSP> SessionEnceinte::echange(RequeteRTSP requete, std::string etape,
                                                      std::optional<Auralin::Duree> delai, bool accepteEchec) {
    // Thrown before the step begins, so this failure leaves no entry in the record.
    if (!client_) throw ErreurAirPlay::etatInvalide("session sans connexion de contrôle");
    debute(etape);
    // Copied now because another step begun on the strand during the await would replace the start
    // time in the record. The method is copied for a similar reason: the request is moved into the
    // send, and the error still needs its method.
    const auto debut = etapes_.debut;
    const auto methode = requete.methode;
    std::optional<ReponseRTSP> reponse;
    try {
        reponse.emplace(co_await client_->envoie(std::move(requete), delai.value_or(reglages_.delaiRequete), true));
    } catch (const ErreurAirPlay& e) {
        note({etape, std::nullopt, Auralin::HorlogeContinue::now() - debut, e});
        throw;
    }
    const auto duree = Auralin::HorlogeContinue::now() - debut;
    if (reponse->estReussie()) {
        note({etape, reponse->statut, duree, std::nullopt});
        co_return std::move(*reponse);
    }
    auto erreur = ErreurAirPlay::depuisStatut(reponse->statut, methode);
    note({etape, reponse->statut, duree, accepteEchec ? std::nullopt : std::optional(erreur)},
         reponse->raison + " ; " + resume(reponse->corps));
    if (!accepteEchec) throw erreur;
    co_return std::move(*reponse);
}

// The list is emptied before anyone is resumed, so a caller that starts waiting again goes into a
// fresh list and cannot disturb this loop.
void SessionEnceinte::reveille(Attentes& attentes) {
    for (const auto& attente : std::exchange(attentes, {}))
        attente->reprend(true);
}

// Being woken says only that something ended, not what the phase is now, so a caller must look
// again, as the loop of fermeALAbri does.
asio::awaitable<void> SessionEnceinte::attends(Attentes& attentes) {
    auto attente = std::make_shared<Auralin::RepriseUnique<bool>>();
    attentes.push_back(attente);
    co_await attente->attends(false);
}

// Tries the most telling form first: a property list, then readable text, then just the size. A
// failed decoding is an expected case here, not an error to report.
std::string SessionEnceinte::resume(const Octets& corps) {
    if (corps.empty()) return "sans corps";
    try {
        const auto dictionnaire = PlistBinaire::decode(corps);
        std::vector<std::string> elements;
        // Copying into a std::map sorts the keys, so equal bodies give equal log lines whatever
        // order the dictionary yields.
        for (const auto& [cle, valeur] : std::map(dictionnaire.begin(), dictionnaire.end()))
            elements.push_back(element(cle, valeur));
        // The tripled braces print one literal pair around the list, as in "corps plist {a=1,
        // b=2}".
        return fmt::format("corps plist {{{}}}", fmt::join(elements, ", "));
    } catch (const ErreurAirPlay&) {
    }
    // At most 200 bytes are kept, and the minimum keeps the end iterator inside a shorter body.
    const std::string debut(corps.begin(), corps.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(200, corps.size())));
    if (Utf8::valide(debut))
        return "corps « " + lignesJointes(debut) + " »";
    return "corps de " + std::to_string(corps.size()) + " octets";
}

// Built on the strand without any await inside, so no other session operation can change the
// strand's fields halfway through. Parts that were never created leave their fields at the
// default.
asio::awaitable<SessionBilan> SessionEnceinte::bilan() {
    co_return co_await Auralin::entre(strand_, [](auto moi) -> asio::awaitable<SessionBilan> {
        // Taken once and handed to each query below, so the time request figures all describe the
        // same moment.
        const auto temps = moi->serveurTemps_->bilan();
        SessionBilan b;
        b.etat = moi->etatCourant_;
        b.etapes = moi->etapes_.faites;
        b.audio = moi->flux_->compteurs();
        b.controle = moi->controle_;
        b.maintiensEnvoyes = moi->maintiensEnvoyes_;
        b.maintiensEnEchec = moi->maintiensEnEchec_;
        if (moi->evenements_) b.evenements = moi->evenements_->compteurs();
        if (moi->synchro_) b.synchro = moi->synchro_->bilan();
        b.volumeOrigineDecibels = moi->volumeOrigine_;
        b.volumeRegleDecibels = moi->volumeRegle_;
        b.volumesDemandes = static_cast<std::int64_t>(moi->volumesDemandes_.size());
        b.volumeChangeAilleursDecibels = moi->volumeChangeAilleurs_;
        b.volumeFinal = moi->volumeFinal_;
        b.volumeLuParParametre = moi->volumeLuParParametre_;
        b.teardownAcquitte = moi->teardownAcquitte_;
        b.portEvenements = moi->portEvenements_;
        b.portAudio = moi->portAudio_;
        b.portControleEnceinte = moi->portControleEnceinte_;
        if (moi->socketControle_) b.portControleLocal = moi->socketControle_->portLocal();
        b.latenceRenduMs = moi->latenceRenduMs_;
        b.demandesDeTemps = moi->temps_.demandes(temps);
        b.derniereDemandeDeTemps = moi->temps_.derniere(temps);
        // Stays unset while the time server knows no source at the speaker's address. Values 128,
        // 210 and 7 would read "80 d2 0007".
        if (const auto* source = temps.source(moi->adresseEnceinte_)) {
            const auto& r = source->derniereRequete;
            b.enteteDemandeDeTemps = fmt::format("{:02x} {:02x} {:04x}", r.octet0, r.type, r.sequence);
        }
        b.premiereDemandeDeTempsApresSetup = moi->temps_.premiereApresSetup(temps);
        co_return b;
    }(shared_from_this()));
}

// Does nothing without a client. The phase, the tasks and the audio stream are left as they are,
// so ferme is still needed to release the session.
asio::awaitable<void> SessionEnceinte::coupeConnexion() {
    co_await Auralin::entre(strand_, [](auto moi) -> asio::awaitable<void> {
        if (moi->client_) co_await moi->client_->connexion()->ferme(std::nullopt);
    }(shared_from_this()));
}

} // namespace AuralinAirPlay
