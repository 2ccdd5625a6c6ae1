// The opening of an AirPlay 2 session: from the TCP connection to the speaker to the audio stream's start,
// each exchange a named step, checked between steps for a loss or an abandon.

#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Commun/Journal.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Rtsp/ProtocoleRTSP.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "airplay/Transport/AdresseUDP.hpp"
#include "fondation/Aleatoire.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Uuid.hpp"

#include <fmt/format.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>

#include <cmath>

namespace AuralinAirPlay {

namespace {

using namespace std::chrono_literals;

// A pairing runs several exchanges with a slow modular power on the speaker's side.
constexpr Auralin::Duree delaiAppairage = 10s;

// A body that is no property list holding a dictionary counts as an empty one.
DictionnairePlist plistOuVide(const Octets& corps) {
    try {
        return PlistBinaire::decode(corps);
    } catch (const ErreurAirPlay&) {
        return {};
    }
}

// Accepts a real or an integer of either signedness, so 7000 and 7000.0 read alike. A missing key
// and a value of another type both give none, which callers cannot tell apart.
std::optional<double> nombre(const DictionnairePlist& dictionnaire, const std::string& cle) {
    const auto valeur = dictionnaire.find(cle);
    if (valeur == dictionnaire.end()) return std::nullopt;
    if (const auto* d = valeur->second.si<double>()) return *d;
    if (const auto i = valeur->second.entierSigne()) return static_cast<double>(*i);
    if (const auto u = valeur->second.entierNonSigne()) return static_cast<double>(*u);
    return std::nullopt;
}

std::optional<std::uint16_t> port(const DictionnairePlist& dictionnaire, const std::string& cle) {
    const auto valeur = nombre(dictionnaire, cle);
    // The range is tested before the cast because converting a double that does not fit the
    // integer type is undefined behaviour. 0, 70000 and 7000.5 are refused, and so is NaN: it
    // passes the two range comparisons but differs from its own floor.
    if (!valeur || *valeur < 1 || *valeur > 65535 || *valeur != std::floor(*valeur)) return std::nullopt;
    return static_cast<std::uint16_t>(*valeur);
}

// An IPv6 host goes between brackets in a URL.
std::string hoteDansURL(const std::string& hote) {
    return hote.find(':') == std::string::npos ? hote : "[" + hote + "]";
}

} // namespace

asio::awaitable<void> SessionEnceinte::ouvre(std::optional<double> volumeDecibels) {
    auto tache = Auralin::lance(strand_, ouvreALAbri(volumeDecibels));
    // The caller's cancellation only asks the opening to give up at its next check: an exchange in flight
    // runs to its end, and the release follows before the answer.
    auto etat = co_await asio::this_coro::cancellation_state;
    // The handler may run on a thread outside the strand, so it posts there before reading phase_
    // or setting the flag. Once the opening has ended, the request has no effect.
    const auto demandeAbandon = [moi = weak_from_this()] {
        if (auto session = moi.lock())
            asio::post(session->strand_, [session] {
                if (session->phase_ == Phase::neuve || session->phase_ == Phase::ouverture)
                    session->abandonDemande_ = true;
            });
    };
    // A cancellation that came before the handler is installed would not call it, so the state is
    // looked at first.
    if (etat.cancelled() != asio::cancellation_type::none) demandeAbandon();
    auto slot = etat.slot();
    if (slot.is_connected()) slot.assign([demandeAbandon](asio::cancellation_type) { demandeAbandon(); });
    const auto erreur = co_await tache.resultat();
    if (slot.is_connected()) slot.clear();
    // The opening returns its error as a value; it becomes an exception only here, in the caller's
    // coroutine.
    if (erreur) throw *erreur;
}

// Runs the opening and turns its failure into a return value, after the release and the state
// change. The wrong phase and a volume that is not finite are refused before any exchange, and
// neither refusal changes phase_, so a new session given a NaN volume can still be opened with a
// valid one.
asio::awaitable<std::optional<ErreurAirPlay>> SessionEnceinte::ouvreALAbri(std::optional<double> volumeDecibels) {
    if (phase_ != Phase::neuve)
        co_return ErreurAirPlay::etatInvalide("session déjà ouverte ou fermée : une session ne sert qu'une fois");
    if (volumeDecibels && !std::isfinite(*volumeDecibels))
        co_return ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(*volumeDecibels));
    phase_ = Phase::ouverture;
    std::optional<ErreurAirPlay> echec;
    try {
        verifieSuite();
        co_await deroule(volumeDecibels);
        // The phase and the state are set before the waiters are woken, so they find the session
        // open.
        phase_ = Phase::ouverte;
        change(SessionEtat::lecture());
        reveille(attentesOuverture_);
        co_return std::nullopt;
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    // The first keep-alive leaves before the initial FLUSH: an exchange of the opening queued behind a
    // keep-alive that failed meets the connection that failure ended. The loss the keep-alive reported is
    // then the opening's reason, not the exchange's echo of it (which a firewall diagnosis would even
    // misread as a firewall).
    if (perteOuverture_ && *echec != *perteOuverture_) {
        try {
            verifieSuite();
        } catch (const ErreurAirPlay& perte) {
            echec = perte;
        }
    }
    auto e = *echec;
    // A step may already have noted its own failure; it is then not recorded twice. If the pairing
    // was noted as done and the check after it throws, the last entry carries no error, so a
    // second entry is added with the step's name and the error.
    if (etapes_.faites.empty() || etapes_.faites.back().nom != etapes_.enCours || !etapes_.faites.back().erreur)
        etapes_.faites.push_back({etapes_.enCours, std::nullopt, etapes_.ecoule(), e});
    Journal::erreur("session", [&] {
        auto ligne = etiquette() + " : ouverture en échec à l'étape « " + etapes_.enCours + " » : " + e.description();
        if (const auto detail = e.detailTechnique()) ligne += " (" + *detail + ")";
        return ligne;
    });
    const std::function<HorlogeBilanTemps()> bilanTemps = [serveur = serveurTemps_] { return serveur->bilan(); };
    // The diagnosis may replace the error. The state and the returned value carry its answer,
    // while the line logged above keeps the error as it was first seen.
    e = co_await temps_.diagnostiquePareFeu(e, sessionEtablie_, bilanTemps, etiquette(), "session");
    // A fallback session gives back nothing: it only exists to give back the volume of another.
    co_await libere(!echeance_);
    // Set only after the release has finished, so those waiting on attentesOuverture_ wake to a
    // session that has nothing left to give back.
    phase_ = Phase::fermee;
    change(SessionEtat::erreur(e));
    reveille(attentesOuverture_);
    co_return e;
}

// The order follows what each step needs: the pairing secret encrypts the event channel, the
// stream setup gives the audio address, and the recording step gives the start timestamp. That
// timestamp passes through the volume step and ends in flux_->ouvre, so no engine block goes out
// before the starting volume is dealt with. Each verifieSuite follows an await, during which a
// loss or an abandon may have come in.
asio::awaitable<void> SessionEnceinte::deroule(std::optional<double> volumeDecibels) {
    co_await connecte();
    co_await lisInfo();
    verifieSuite();

    debute("appairage");
    // A fallback session has a deadline of its own to keep.
    const auto secret = co_await AppairageTransitoire::appaire(*client_, echeance_ ? reglages_.delaiRequete : delaiAppairage);
    note({"appairage", std::nullopt, etapes_.ecoule(), std::nullopt});
    verifieSuite();

    co_await etablisSession(secret);
    verifieSuite();
    co_await etablisFlux();
    verifieSuite();
    auto depart = co_await enregistre();
    verifieSuite();

    // Still empty when neither /info nor the speaker's announcement gave a finite volume. If this
    // reading gives none either, the opening fails only when a starting volume was asked for.
    if (!volumeOrigine_) {
        volumeOrigine_ = co_await lisVolume();
        verifieSuite();
    }
    // Setting the volume may send silence, which uses up timestamps, so the step returns the one
    // the stream must start from.
    if (volumeDecibels) depart = co_await regleVolumeDepart(*volumeDecibels, depart);
    // An abandon or a loss during the volume step is what ends the opening, not the connection it left.
    verifieSuite();

    // The control connection may have closed while no exchange was there to notice it. Naming a
    // step first files the failure under the connection instead of under the last step that ran.
    if (co_await client_->connexion()->raisonFermeture()) {
        debute("connexion de contrôle");
        throw ErreurAirPlay::connexionPerdue();
    }
    // No stream is opened for an opening that has to give up; this check and the phase change share one
    // strand turn: a loss reported after it finds the session open and takes the in-play path.
    verifieSuite();
    flux_->ouvre(depart);
}

asio::awaitable<void> SessionEnceinte::connecte() {
    debute("connexion");
    auto connexion = co_await ConnexionTCP::ouvre(cible_.hote, cible_.port, reglages_.delaiRequete);
    client_ = std::make_shared<ClientRTSP>(strand_, connexion, std::string(ClientRTSP::agentParDefaut));
    const auto& locale = connexion->adresseLocale();
    const auto& distante = connexion->adresseDistante();
    // Both are needed: the speaker's address for the UDP sockets and the event channel, ours for
    // the session URL.
    if (!locale || !distante) throw ErreurAirPlay::reseau("adresses de la connexion de contrôle illisibles");
    adresseEnceinte_ = AdresseUDP::hoteCanonique(*distante);
    // The audio, control and sync sockets are IPv4.
    if (adresseEnceinte_.find(':') != std::string::npos)
        throw ErreurAirPlay::reseau("enceinte hors IPv4 : " + adresseEnceinte_);
    // SETUP, RECORD and FLUSH all carry this URL, so it must be set before the first of them is
    // built.
    url_ = "rtsp://" + hoteDansURL(AdresseUDP::hoteCanonique(*locale)) + "/" + std::to_string(identifiant_);
    // The tally is handed over before the session SETUP tells the speaker which time port to use.
    temps_.commence(adresseEnceinte_, serveurTemps_->bilan());
    // Hexadecimal without leading zeros, so from 1 to 16 digits: 255 would give FF. The same text
    // serves twice below, while Active-Remote draws its own number and keeps the low 32 bits,
    // written in decimal.
    const auto dacp = fmt::format("{:X}", Auralin::aleatoire64());
    co_await client_->regleEnteteParDefaut("DACP-ID", dacp);
    co_await client_->regleEnteteParDefaut("Active-Remote",
                                           std::to_string(static_cast<std::uint32_t>(Auralin::aleatoire64())));
    co_await client_->regleEnteteParDefaut("Client-Instance", dacp);
    note({"connexion", std::nullopt, etapes_.ecoule(), std::nullopt});
}

asio::awaitable<void> SessionEnceinte::lisInfo() {
    const auto reponse = co_await echange(RequeteRTSP::info(), "GET /info");
    const auto lu = volumeDansInfo(reponse.corps);
    // The volume read from /info wins over the announced one, and a value that is not finite is
    // passed over. With nothing in /info and an announced -20, the original volume is -20.
    for (const auto candidat : {lu, cible_.volumeAnnonceDecibels})
        if (candidat && std::isfinite(*candidat)) {
            volumeOrigine_ = candidat;
            break;
        }
    // Only a volume really read from /info is compared; the announced one is just a fallback for
    // volumeOrigine_.
    if (lu && std::isfinite(*lu)) verifieVolumeAttendu(*lu);
}

// Sets the starting volume and returns the timestamp from which engine blocks may pass: the one
// received, unless silence was sent along the way.
asio::awaitable<std::uint32_t> SessionEnceinte::regleVolumeDepart(double decibels, std::uint32_t depart) {
    // The session never sets a volume it could not give back.
    if (!volumeOrigine_) {
        debute("volume");
        throw ErreurAirPlay::volumeIllisible();
    }
    // A speaker that reports its volume by GET_PARAMETER applies and reports it only while it plays.
    if (volumeLuParParametre_) {
        const auto suite = co_await regleVolumeEnSilence(decibels, depart);
        co_return suite;
    }
    co_await appliqueVolume(decibels, "SET_PARAMETER volume", std::nullopt, false);
    // Without a recorded volume there is nothing to confirm, and the start timestamp stands.
    if (!volumeRegle_) co_return depart;
    // The confirmation is made against volumeRegle_, the value recorded as set, and not against
    // the argument.
    const bool applique = co_await confirmeVolume(*volumeRegle_, 2s, Auralin::Duree::zero());
    if (!applique) {
        debute("volume appliqué");
        throw ErreurAirPlay::volumeNonApplique();
    }
    co_return depart;
}

// An unreadable body, a missing key and a value that is no number all give none, so a poor /info
// answer does not end the opening by itself.
std::optional<double> SessionEnceinte::volumeDansInfo(const Octets& corps) {
    return nombre(plistOuVide(corps), "initialVolume");
}

asio::awaitable<void> SessionEnceinte::etablisSession(const AppairageSecret& secret) {
    RequeteRTSP setup("SETUP", url_);
    setup.metCorpsPlist(corpsSetupSession());
    // Marked before the exchange, because the speaker may query the time port named in the request
    // before its answer reaches us.
    temps_.setupEnvoye();
    const auto reponse = co_await echange(std::move(setup), "SETUP de session");
    // Reached only when the exchange did not throw. The firewall diagnosis receives this flag, so
    // it must not be set earlier.
    sessionEtablie_ = true;
    // An absent or invalid event port is tolerated: the session goes on without an event channel,
    // unlike the stream ports, whose absence ends the opening.
    portEvenements_ = port(plistOuVide(reponse.corps), "eventPort");
    if (!portEvenements_) {
        Journal::info("session", [&] {
            return etiquette() + " : pas d'eventPort dans la réponse au SETUP de session, pas de canal d'événements";
        });
        co_return;
    }
    verifieSuite();
    debute("canal d'événements");
    auto connexion = co_await SessionCanalEvenements::connecte(adresseEnceinte_, *portEvenements_,
                                                               reglages_.delaiRequete);
    // The channel is encrypted with the pairing secret before it is started, so nothing is read
    // from it in clear.
    evenements_ = co_await SessionCanalEvenements::chiffre(std::move(connexion), secret, etiquette());
    evenements_->demarre(strand_);
    note({"canal d'événements", std::nullopt, etapes_.ecoule(), std::nullopt},
         "port " + std::to_string(*portEvenements_));
}

asio::awaitable<void> SessionEnceinte::etablisFlux() {
    // The control socket comes first because its port goes into the SETUP body. Its reader starts
    // before the request leaves, so a datagram the speaker sends early already has someone to read
    // it.
    socketControle_ = std::make_shared<SocketUDP>(strand_, 0, SocketUDP::Famille::ipv4);
    lanceLectureControle();
    const auto etape =
        std::string("SETUP de flux (") + (reglages_.encodage == AudioEncodage::alac ? "alac" : "pcm") + ")";
    RequeteRTSP setup("SETUP", url_);
    setup.metCorpsPlist(corpsSetupFlux(socketControle_->portLocal()));
    const auto reponse = co_await echange(std::move(setup), etape);
    // Decoded directly and not through plistOuVide: the ports are indispensable here, so an
    // unreadable body has to end the opening with its own error.
    const auto dictionnaire = PlistBinaire::decode(reponse.corps);
    std::optional<std::uint16_t> donnees, controle;
    const auto flux = dictionnaire.find("streams");
    // A missing key, a value of the wrong type and an empty list all end as a null premier, and so
    // in the single error below. Only the first entry is read, as the request describes one
    // stream.
    const auto* liste = flux == dictionnaire.end() ? nullptr : flux->second.si<ValeurPlist::Tableau>();
    const auto* premier = liste && !liste->empty() ? liste->front().si<DictionnairePlist>() : nullptr;
    if (premier) {
        donnees = port(*premier, "dataPort");
        controle = port(*premier, "controlPort");
        // Optional, unlike the ports: without it the opening goes on. The fraction is dropped, so
        // 250.9 becomes 250.
        if (const auto latence = nombre(*premier, "arrivalToRenderLatencyMs"); latence && std::isfinite(*latence))
            latenceRenduMs_ = static_cast<std::int64_t>(*latence);
    }
    if (!donnees || !controle) {
        std::vector<std::string> cles;
        for (const auto& [cle, _] : dictionnaire)
            cles.push_back(cle);
        // Sorted so that the same set of keys gives the same message each time.
        std::ranges::sort(cles);
        throw ErreurAirPlay::messageIllisible(fmt::format(
            "réponse au SETUP de flux sans dataPort ou controlPort (clés : {})", fmt::join(cles, ", ")));
    }
    portAudio_ = donnees;
    portControleEnceinte_ = controle;
    // From here the session's silence can be sent; engine blocks stay refused until flux_->ouvre
    // at the end of the opening.
    flux_->adresse(AdresseUDP(adresseEnceinte_, *donnees));
    Journal::info("session", [&] {
        auto ligne = fmt::format("{} : audio vers le port {}, synchro vers le port {}, notre port de contrôle {}",
                                 etiquette(), *donnees, *controle, socketControle_->portLocal());
        if (latenceRenduMs_) ligne += fmt::format(", latence de rendu annoncée {} ms", *latenceRenduMs_);
        return ligne;
    });
    verifieSuite();
    // The sync sender shares the control socket, so its packets leave from the control port
    // announced in the SETUP. It is created after the check above, so that a lost or abandoned
    // opening does not start one.
    synchro_ = HorlogeEmetteurSynchro::cree(strand_, socketControle_, AdresseUDP(adresseEnceinte_, *controle),
                                           horloge_);
    synchro_->demarre();
}

asio::awaitable<std::uint32_t> SessionEnceinte::enregistre() {
    RequeteRTSP record("RECORD", url_);
    co_await echange(std::move(record), "RECORD");
    // Set once the speaker has accepted RECORD; a refusal throws before this line and leaves the
    // flag untouched.
    enregistrement_ = true;
    lanceMaintien();
    // The timestamp announced in the FLUSH is also the one returned, so the stream starts where
    // the speaker was told to expect it. The sequence number is read just before the request is
    // built and must still be the next one to go out.
    const auto horodatage = horloge_->rtpAEnvoyer();
    auto flush = requeteFlush(flux_->prochainNumeroSequence(), horodatage);
    co_await echange(std::move(flush), "FLUSH initial");
    co_return horodatage;
}

// Draws a new sessionUUID on each call, so two calls do not describe the same session. The timing
// port is our own time server's, which has to be listening before this body is sent.
DictionnairePlist SessionEnceinte::corpsSetupSession() const {
    return {{"deviceID", "AA:BB:CC:DD:EE:FF"},
            {"macAddress", "AA:BB:CC:DD:EE:FF"},
            {"sessionUUID", Auralin::Uuid::aleatoire().texte()},
            {"timingProtocol", "NTP"},
            {"timingPort", serveurTemps_->port()},
            {"isMultiSelectAirPlay", true},
            {"groupContainsGroupLeader", false},
            {"senderSupportsRelay", false},
            {"statsCollectionEnabled", false},
            {"model", "iPhone14,3"},
            {"name", reglages_.nomEmetteur},
            {"osName", "iPhone OS"},
            {"osVersion", "16.5"},
            {"osBuildVersion", "20F66"},
            {"sourceVersion", "690.7.1"}};
}

// Describes the single stream the session asks for. audioFormat and ct both follow the encoding
// and must change together. The key is the one the stream seals its packets with, and controlPort
// is our own port, where lisControle waits for resend requests; streamConnectionID repeats the
// number that ends the session URL.
DictionnairePlist SessionEnceinte::corpsSetupFlux(std::uint16_t portControle) const {
    const bool alac = reglages_.encodage == AudioEncodage::alac;
    const DictionnairePlist flux{{"type", 96},
                                 {"audioFormat", alac ? 0x40000 : 0x800},
                                 {"ct", alac ? 2 : 1},
                                 {"spf", 352},
                                 {"sr", 44100},
                                 {"shk", flux_->cle()},
                                 {"controlPort", portControle},
                                 {"latencyMin", 11025},
                                 {"latencyMax", 88200},
                                 {"audioMode", "default"},
                                 {"isMedia", true},
                                 {"streamConnectionID", identifiant_},
                                 {"supportsDynamicStreamID", false}};
    return {{"streams", ValeurPlist::Tableau{flux}}};
}

// Tells the speaker which packet and timestamp come next. Sequence 1200 with timestamp 352000
// gives "seq=1200;rtptime=352000"; both numbers must come from the same moment of the stream, or
// the speaker would be told of a position that never existed.
RequeteRTSP SessionEnceinte::requeteFlush(std::uint16_t sequence, std::uint32_t horodatage) const {
    return RequeteRTSP("FLUSH", url_, std::string(ProtocoleRTSP::rtsp),
                       {{"Range", "npt=0-"},
                        {"Session", "0"},
                        {"RTP-Info", "seq=" + std::to_string(sequence) + ";rtptime=" + std::to_string(horodatage)}});
}

} // namespace AuralinAirPlay
