// The opening: from a new session to one that plays.

#include "airplay/Raop/RaopSession.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"

#include "airplay/Commun/Journal.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Raop/RaopMessages.hpp"
#include "airplay/Transport/AdresseUDP.hpp"
#include "fondation/Aleatoire.hpp"
#include "fondation/Nombres.hpp"

#include <asio/this_coro.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace AuralinAirPlay {

using Auralin::Duree;
using Auralin::HorlogeContinue;

namespace {

// Takes a new session through the RTSP exchanges that lead to playing audio. ouvre starts the
// opening on the strand through commenceOuverture and waits for its task; ouvreALAbri runs deroule
// and turns an error into a recorded step, a release through libere and a published state. deroule
// holds the sequence: connection, GET /info, ANNOUNCE, SETUP, RECORD, then silence or volume, and
// last the group's audio. Each step leaves in members what later ones need, such as the URL, the
// ports and the Session identifier, so their order matters. Abandons and losses are looked for
// between steps.
constexpr std::string_view etapeConnexion = "connexion";

std::string hexadecimalMajuscule(std::uint64_t valeur) {
    // Sixteen digits for 64 bits, plus the final zero. No padding: 255 gives "FF".
    char texte[17];
    std::snprintf(texte, sizeof texte, "%llX", static_cast<unsigned long long>(valeur));
    return texte;
}

// The first non-empty piece of a Session header, without its parameters.
std::optional<std::string> identifiantSession(const std::optional<std::string>& entete) {
    if (!entete) return std::nullopt;
    std::string_view reste = *entete;
    // Blank pieces are skipped. " ; ABC ;timeout=60" first gives " ", which is passed over, then "
    // ABC ", trimmed to "ABC". A header with nothing but blanks and semicolons gives no
    // identifier, and later requests then carry no Session header.
    while (!reste.empty()) {
        const auto fin = reste.find(';');
        auto morceau = reste.substr(0, fin);
        const auto debut = morceau.find_first_not_of(" \t");
        if (debut != std::string_view::npos) {
            morceau = morceau.substr(debut, morceau.find_last_not_of(" \t") - debut + 1);
            return std::string(morceau);
        }
        if (fin == std::string_view::npos) break;
        reste.remove_prefix(fin + 1);
    }
    return std::nullopt;
}

// Empty for a missing key and for anything but a whole number up to 65535: "6000x" stops before
// its end, "-1" does not parse as unsigned, "70000" is too large. "0" passes, so a caller that
// needs a usable port must refuse it.
std::optional<std::uint16_t> port(const std::map<std::string, std::string>& parametres,
                                  const std::string& cle) {
    const auto it = parametres.find(cle);
    if (it == parametres.end()) return std::nullopt;
    unsigned valeur = 0;
    const auto* fin = it->second.data() + it->second.size();
    const auto [ou, erreur] = std::from_chars(it->second.data(), fin, valeur);
    if (erreur != std::errc() || ou != fin || valeur > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(valeur);
}

} // namespace

asio::awaitable<void> RaopSession::ouvre(std::optional<double> volumeDecibels) {
    auto session = shared_from_this();
    // The checks run on the strand, and what they throw reaches the caller directly, before any
    // task exists.
    auto tache = co_await surLaSession(
        [](RaopSession& s,
           std::optional<double> v) -> asio::awaitable<Auralin::Tache<std::optional<ErreurAirPlay>>> {
            co_return s.commenceOuverture(v);
        }(*this, volumeDecibels));
    // The opening runs in its own task: a cancelled caller only asks it to stop at its next step, so that
    // what it started is released in order.
    auto etat = co_await asio::this_coro::cancellation_state;
    // A cancellation may come from another thread, so the flag is set by a post to the strand. The
    // comparison relies on the order of Phase: once the session is ouverte, a late cancellation
    // leaves it alone.
    auto abandonne = [session] {
        asio::post(session->serie_, [session] {
            if (session->phase_ <= Phase::ouverture) session->abandonDemande_ = true;
        });
    };
    // The cancellation may have come before the handler below was in place; that one would
    // otherwise go unseen.
    if (etat.cancelled() != asio::cancellation_type::none) abandonne();
    if (auto slot = etat.slot(); slot.is_connected())
        slot.assign([abandonne](asio::cancellation_type) { abandonne(); });
    // Waits for the task's own end, so after an abandon the caller returns when the release is
    // done, not before.
    auto issue = co_await tache.resultat();
    // The handler holds the session: left in the slot it would outlive this call.
    if (auto slot = etat.slot(); slot.is_connected()) slot.clear();
    if (issue) throw *issue;
}

Auralin::Tache<std::optional<ErreurAirPlay>>
RaopSession::commenceOuverture(std::optional<double> volumeDecibels) {
    // Both checks throw before the phase changes. A call refused for a non-finite volume therefore
    // leaves the session neuve, and it can still be opened with another value.
    if (phase_ != Phase::neuve)
        throw ErreurAirPlay::etatInvalide("session déjà ouverte ou fermée : une session ne sert qu'une fois");
    if (volumeDecibels && !std::isfinite(*volumeDecibels))
        throw ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(*volumeDecibels));
    phase_ = Phase::ouverture;
    // The task owns a reference, so the session lives until its opening has ended, even if the
    // caller lets go of it.
    tacheOuverture_ = Auralin::lance(serie_, [session = shared_from_this(), volumeDecibels]() {
        return session->ouvreALAbri(volumeDecibels);
    });
    return tacheOuverture_;
}

// Touches neither phase nor state, and does nothing before connecte has created the client. The
// returned operation refers to the session without owning it: the caller keeps it alive meanwhile.
asio::awaitable<void> RaopSession::coupeConnexion() {
    return surLaSession([](RaopSession& s) -> asio::awaitable<void> {
        if (s.client_) co_await s.client_->connexion()->ferme(std::nullopt);
    }(*this));
}

asio::awaitable<std::optional<ErreurAirPlay>> RaopSession::ouvreALAbri(std::optional<double> volumeDecibels) {
    std::optional<ErreurAirPlay> echec;
    try {
        // An abandon may have been asked between the launch of the task and its first run; this
        // stops it before any connection.
        verifieSuite();
        co_await deroule(volumeDecibels);
    } catch (const ErreurAirPlay& e) {
        echec = e;
    }
    if (!echec) {
        phase_ = Phase::ouverte;
        change(RaopEtat::lecture());
        co_return std::nullopt;
    }
    // A failed exchange may already have recorded its error, which must not appear twice. A SETUP
    // answered well but without a usable port is the other case: its last record bears the same
    // name without an error, so a failed one is added.
    if (etapes_.faites.empty() || etapes_.faites.back().nom != etapes_.enCours || !etapes_.faites.back().erreur)
        etapes_.faites.push_back(
            RaopEtape{etapes_.enCours, std::nullopt, etapes_.ecoule(), *echec, {}});
    Journal::erreur(categorie, [&] {
        auto texte =
            prefixe() + " : ouverture en échec à l'étape « " + etapes_.enCours + " » : " + echec->description();
        if (auto detail = echec->detailTechnique()) texte += " (" + *detail + ")";
        return texte;
    });
    // The error published and returned is the one this gives back, which may say more than the raw
    // failure; the log above keeps the raw one.
    auto diagnostic = co_await temps_.diagnostiquePareFeu(*echec, sessionEtablie_, bilanTemps_, prefixe(),
                                                          std::string(categorie));
    // The phase is still ouverture here, so a concurrent close waits on this task and then finds
    // the session closed. Passing true gives the speaker its volume back if the opening had
    // already changed it.
    co_await libere(true);
    phase_ = Phase::fermee;
    change(RaopEtat::erreur(diagnostic));
    co_return diagnostic;
}

asio::awaitable<void> RaopSession::connecte() {
    debute(std::string(etapeConnexion));
    auto connexion = co_await ConnexionTCP::ouvre(cible_.hote, cible_.port, reglages_.delaiRequete);
    client_ = std::make_shared<ClientRTSP>(executeur_, connexion);
    const auto& locale = connexion->adresseLocale();
    const auto& distante = connexion->adresseDistante();
    // Both are needed later: the local address goes into the session's URL and the SDP, the remote
    // one is where the UDP packets go.
    if (!locale || !distante) throw ErreurAirPlay::reseau("adresses de la connexion de contrôle illisibles");
    // Our UDP sockets are IPv4: a speaker reached otherwise would never get a packet.
    const auto hote = AdresseUDP::hoteCanonique(*distante);
    // A colon left in the canonical form marks an IPv6 address.
    if (hote.find(':') != std::string::npos)
        throw ErreurAirPlay::reseau("enceinte joignable seulement hors IPv4 (" + *distante + ")");
    url_ = "rtsp://" + *locale + "/" + std::to_string(identifiant_);
    adresseEnceinte_ = hote;
    temps_.commence(adresseEnceinte_, bilanTemps_());
    // One random value serves two headers, DACP-ID and Client-Instance; Active-Remote gets its
    // own, cut to 32 bits.
    const auto dacp = hexadecimalMajuscule(Auralin::aleatoire64());
    // Set as defaults before the first request, so that GET /info already carries them.
    co_await client_->regleEnteteParDefaut("DACP-ID", dacp);
    co_await client_->regleEnteteParDefaut(
        "Active-Remote", std::to_string(static_cast<std::uint32_t>(Auralin::aleatoire64())));
    co_await client_->regleEnteteParDefaut("Client-Instance", dacp);
    note(RaopEtape{std::string(etapeConnexion), std::nullopt, etapes_.ecoule(), {}, {}});
}

// Looks for the volume to give back at the close. The body of GET /info comes first, the value
// announced at discovery second; a refusal, an unreadable body or a non-finite number leads to the
// second. When both lack it, volumeOrigine_ stays empty and deroule may ask the speaker later.
void RaopSession::lisInfo(const ReponseRTSP& reponse) {
    if (reponse.estReussie()) {
        try {
            const auto plist = PlistBinaire::decode(reponse.corps);
            if (const auto it = plist.find("initialVolume"); it != plist.end()) {
                std::optional<double> volume;
                if (const auto* d = it->second.si<double>())
                    volume = *d;
                else if (const auto entier = it->second.entierSigne())
                    volume = static_cast<double>(*entier);
                if (volume && std::isfinite(*volume)) {
                    volumeOrigine_ = volume;
                    sourceOrigine_ = RaopSourceVolume::info;
                    return;
                }
            }
        } catch (const ErreurAirPlay&) {
            // An unreadable body says nothing of the volume.
        }
    }
    if (cible_.volumeAnnonceDecibels && std::isfinite(*cible_.volumeAnnonceDecibels)) {
        volumeOrigine_ = cible_.volumeAnnonceDecibels;
        sourceOrigine_ = RaopSourceVolume::decouverte;
    }
}

void RaopSession::lisReponseSetup(const ReponseRTSP& reponse) {
    const auto transport = reponse.entetes["Transport"];
    const auto parametres = RaopMessages::parametres(transport.value_or(""));
    const auto audio = port(parametres, "server_port");
    const auto controle = port(parametres, "control_port");
    // Without both ports neither audio nor synchronisation has a destination, so a zero is refused
    // like an absence. The timing port stays optional.
    if (!audio || !controle || *audio == 0 || *controle == 0)
        throw ErreurAirPlay::messageIllisible(
            "réponse au SETUP sans server_port ou control_port (Transport : " + transport.value_or("absent") +
            ")");
    portAudio_ = audio;
    portControleEnceinte_ = controle;
    portTempsEnceinte_ = port(parametres, "timing_port");
    sessionRTSP_ = identifiantSession(reponse.entetes["Session"]);
}

// Uses url_, which connecte fills: not to be called before it.
RequeteRTSP RaopSession::requete(std::string methode, EntetesRTSP entetes, Octets corps) const {
    return RequeteRTSP(std::move(methode), url_, std::string(ProtocoleRTSP::rtsp), std::move(entetes),
                       std::move(corps));
}

// Sequence and timestamp name the next packet to come, not the last one sent.
RequeteRTSP RaopSession::requeteFlush(std::uint16_t sequence, std::uint32_t horodatage) const {
    EntetesRTSP entetes{{"Range", "npt=0-"}, {"RTP-Info", RaopMessages::infoRTP(sequence, horodatage)}};
    if (sessionRTSP_) entetes.ajoute("Session", *sessionRTSP_);
    return requete("FLUSH", std::move(entetes));
}

asio::awaitable<bool> RaopSession::envoieProgression(std::uint32_t depuis, std::string etape) {
    std::uint32_t fin = depuis;
    const bool duree = reglages_.progression == RaopProgression::duree;
    if (duree && reglages_.dureeAnnoncee) {
        // Rounded up to whole seconds and kept within a day: 180.2 s becomes 181, and the end is
        // the start plus 181 times the clock's frequency. The unsigned addition wraps around as
        // RTP timestamps do.
        const auto secondes = std::chrono::ceil<std::chrono::seconds>(*reglages_.dureeAnnoncee).count();
        const auto bornees = std::clamp<std::int64_t>(secondes, 0, 86400);
        fin = depuis + static_cast<std::uint32_t>(bornees * HorlogeCommune::frequence);
    }
    // Noted before the exchange, so a progress the speaker refuses is recorded too.
    derniereProgression_ = depuis;
    progressions_.push_back(std::to_string(depuis) + "/" + std::to_string(depuis) + "/" +
                            std::to_string(fin));
    // Start and current position are equal, as the playback begins here; without a duration the
    // end is equal as well. The duree mode leaves out the Session header.
    auto demande = requeteParametre("SET_PARAMETER", RaopMessages::corpsProgress(depuis, depuis, fin), !duree);
    auto reponse = co_await echange(std::move(demande), std::move(etape), std::nullopt, true);
    co_return reponse.estReussie();
}

// The flag given to echange sorts the steps: with true a refusal is tolerated, as for GET /info,
// OPTIONS or the progress; with false, as for ANNOUNCE, SETUP and RECORD, it fails the opening.
// verifieSuite comes back between steps because an abandon or a loss may arrive during a wait.
asio::awaitable<void> RaopSession::deroule(std::optional<double> volumeDecibels) {
    co_await connecte();
    verifieSuite();

    auto info = co_await echange(RequeteRTSP::info(), "GET /info", std::nullopt, true);
    lisInfo(info);
    verifieSuite();

    if (reglages_.authSetup) {
        const auto protocole = reglages_.authSetupEnHTTP ? "HTTP/1.1" : std::string(ProtocoleRTSP::rtsp);
        RequeteRTSP auth("POST", "/auth-setup", protocole, {{"Content-Type", "application/octet-stream"}},
                         RaopMessages::corpsAuthSetup());
        auto lu = [](const ReponseRTSP& r) -> std::optional<std::string> {
            return "réponse de " + std::to_string(r.corps.size()) + " octets lue et ignorée";
        };
        co_await echange(std::move(auth), "POST /auth-setup", std::nullopt, true, lu);
        verifieSuite();
    }
    if (reglages_.optionsAvantAnnounce) {
        co_await echange(RequeteRTSP("OPTIONS", "*"), "OPTIONS", std::nullopt, true);
        verifieSuite();
    }

    const auto locale = client_->connexion()->adresseLocale().value_or("");
    const auto sdp = RaopMessages::sdp(identifiant_, locale, adresseEnceinte_, reglages_.sdpLigneVide);
    auto annonce = requete("ANNOUNCE", {{"Content-Type", "application/sdp"}}, Octets(sdp.begin(), sdp.end()));
    co_await echange(std::move(annonce), "ANNOUNCE (ALAC, sans clé)", std::nullopt, false);
    verifieSuite();

    // Needed before SETUP, whose Transport header announces its port; 0 lets the system choose
    // one. The reader starts at once, so nothing that arrives early is left waiting.
    socketControle_ = std::make_shared<SocketUDP>(executeur_, 0, SocketUDP::Famille::ipv4);
    lanceLectureControle(socketControle_);

    auto setup = requete(
        "SETUP", {{"Transport", RaopMessages::transport(socketControle_->portLocal(), serveurTemps_->port(),
                                                        reglages_.transportInterleaved)}});
    temps_.setupEnvoye();
    auto reponseSetup = co_await echange(std::move(setup), "SETUP", std::nullopt, false);
    // Set before the answer is read: even if its ports are unusable the speaker now holds a
    // session, and libere must send it a TEARDOWN.
    sessionEtablie_ = true;
    // Still the SETUP step: an unusable answer is recorded as its failure, timed from the request.
    lisReponseSetup(reponseSetup);
    flux_->regleDestination(AdresseUDP(adresseEnceinte_, *portAudio_));
    AdresseUDP destinationControle(adresseEnceinte_, *portControleEnceinte_);
    Journal::info(categorie, [&] {
        return prefixe() + " : audio vers le port " + std::to_string(*portAudio_) +
               ", synchro vers le port " + std::to_string(*portControleEnceinte_) + ", temps de l'enceinte " +
               (portTempsEnceinte_ ? std::to_string(*portTempsEnceinte_) : "non annoncé") +
               ", notre port de contrôle " + std::to_string(socketControle_->portLocal());
    });
    verifieSuite();

    // Set before any audio flows, so that nothing is heard at the previous level.
    if (reglages_.volumeAvantRecord && volumeDecibels) {
        co_await regleVolumeAvantRecord(*volumeDecibels);
        verifieSuite();
    }

    synchro_ = HorlogeEmetteurSynchro::cree(executeur_, socketControle_, destinationControle, horloge_);
    std::uint32_t departRTP = horloge_->rtpAEnvoyer();
    if (reglages_.synchroAvantRecord) {
        // The first synchronisation packet has told the speaker a timestamp; the progress,
        // RTP-Info and the audio must start from that same one.
        if (auto premier = synchro_->demarre()) departRTP = premier->rtpAEnvoyer;
    }
    // Read once, so that DMAP, RECORD and FLUSH all name the same first packet.
    const auto departSequence = flux_->prochainNumeroSequence();

    const auto progression = reglages_.progression;
    if (progression == RaopProgression::flux || progression == RaopProgression::duree) {
        co_await envoieProgression(departRTP, "SET_PARAMETER progress");
        verifieSuite();
    }
    if (reglages_.dmap) {
        EntetesRTSP entetes{{"Content-Type", std::string(RaopMessages::typeDMAP)}};
        if (sessionRTSP_) entetes.ajoute("Session", *sessionRTSP_);
        entetes.ajoute("RTP-Info", RaopMessages::infoRTP(departSequence, departRTP));
        co_await echange(requete("SET_PARAMETER", std::move(entetes), RaopMessages::corpsDMAPVide()),
                         "SET_PARAMETER DMAP (mlit vide)", std::nullopt, true);
        verifieSuite();
    }
    bool feedbackAccepte = false;
    if (reglages_.feedback) {
        auto reponse =
            co_await echange(RequeteRTSP("POST", "/feedback"), "POST /feedback", std::nullopt, true);
        feedbackAccepte = reponse.estReussie();
        verifieSuite();
    }

    EntetesRTSP entetesRecord;
    if (!reglages_.recordNu) {
        entetesRecord.ajoute("Range", "npt=0-");
        entetesRecord.ajoute("RTP-Info", RaopMessages::infoRTP(departSequence, departRTP));
        if (sessionRTSP_) entetesRecord.ajoute("Session", *sessionRTSP_);
    }
    co_await echange(requete("RECORD", std::move(entetesRecord)), "RECORD", std::nullopt, false);
    // From here on a close has a stream to FLUSH.
    enregistrement_ = true;
    if (progression == RaopProgression::fluxApres) {
        co_await envoieProgression(departRTP, "SET_PARAMETER progress (après RECORD)");
        verifieSuite();
    }
    if (!reglages_.synchroAvantRecord) synchro_->demarre();
    if (reglages_.flushApresRecord)
        co_await echange(requeteFlush(departSequence, departRTP), "FLUSH (après RECORD)", std::nullopt,
                         false);
    // With feedback on but refused, the task only watches; with feedback off it sends OPTIONS. It
    // starts before the silences, so a connection lost during them is noticed while the opening
    // still runs.
    lanceMaintien(client_, reglages_.feedback, feedbackAccepte || !reglages_.feedback);
    verifieSuite();

    // Moves forward when silence is sent: the music must begin after the last silent packet, not
    // at the timestamp announced to the speaker.
    std::uint32_t debutMusique = departRTP;
    bool silenceEnvoye = false;
    if (reglages_.volumeAvantRecord) {
        if (reglages_.amorce) {
            debutMusique = co_await amorceEnSilence(departRTP);
            silenceEnvoye = true;
        } else {
            // No silence was sent, so the transmission starts right at the announced timestamp.
            departContigu_ = departRTP;
        }
    } else if (volumeDecibels) {
        debutMusique = co_await regleVolumeEnSilence(*volumeDecibels, departRTP);
        silenceEnvoye = true;
    } else if (!volumeOrigine_) {
        // Neither GET /info nor discovery told the speaker's volume: read now, the room is lit at the level it
        // plays at, and the first volume set does not wait for the read.
        if (const auto lu = co_await lisVolumeParParametre("GET_PARAMETER volume (origine)")) {
            volumeOrigine_ = lu;
            sourceOrigine_ = RaopSourceVolume::parametre;
        }
    }
    if (silenceEnvoye && reglages_.jonctionContigue) departContigu_ = debutMusique;
    verifieSuite();

    if (co_await client_->connexion()->raisonFermeture()) {
        // Names a step of its own, so that the failure is not recorded under the last exchange,
        // which went well.
        debute("connexion de contrôle");
        throw ErreurAirPlay::connexionPerdue();
    }
    verifieSuite();
    // The silence sent since RECORD takes the place of the first packets the speaker plays as silence; the
    // lead-in of the stream makes up for what it lacks, right before the group's first block.
    const auto silences = flux_->compteurs().silences;
    // With no silence sent the lead-in is 9 packets, with 4 it is 5, and with 9 or more it is 0;
    // the maximum keeps it from going negative.
    const auto tete = static_cast<int>(std::max<std::int64_t>(0, paquetsDeTete - silences));
    const auto minimum =
        debutMusique + static_cast<std::uint32_t>(tete * AudioFormatAirPlay::imagesParPaquet);
    // The lead-in fills the stretch up to minimum, so the point of gapless continuation moves
    // there with it.
    if (departContigu_) departContigu_ = minimum;
    // The marker belongs to the start of the stream: when silence has already opened it, the
    // group's audio goes on without one.
    flux_->ouvreAuGroupe(!silenceEnvoye && reglages_.marqueur, minimum, tete, chargeDeSilence());
}

} // namespace AuralinAirPlay
