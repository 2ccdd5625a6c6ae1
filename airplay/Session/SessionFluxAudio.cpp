/*
 * Seals audio blocks into packets, keeps each one for retransmission and sends it to the speaker
 * over UDP, counting what was refused, failed or sent. The destination, the open flag, the minimum
 * timestamp and the counters sit under one mutex, so a send sees one consistent state. Nothing
 * leaves before adresse has run, and blocks that do not come from the session also need ouvre or
 * reprend; suspend closes that gate again.
 */
#include "airplay/Session/SessionFluxAudio.hpp"

#include "airplay/Audio/AudioHorodatageMinimal.hpp"
#include "airplay/Commun/Journal.hpp"

#include <algorithm>
#include <random>
#include <utility>

namespace AuralinAirPlay {

namespace {

// The low 16 bits of a 64-bit number from the system's generator: where a stream's numbering starts.
std::uint16_t numeroAuHasard() {
    std::random_device systeme;
    const std::uint64_t tirage = (static_cast<std::uint64_t>(systeme()) << 32) | systeme();
    return static_cast<std::uint16_t>(tirage);
}

} // namespace

// Members initialise in the order the header declares them, so executeur_ already holds the moved
// executor when the socket is built from it. Declaring socket_ before executeur_ would read a
// member not yet initialised.
SessionFluxAudio::SessionFluxAudio(asio::any_io_executor executeur, std::uint32_t ssrc)
    : ssrc_(ssrc), etat_(ssrc, numeroAuHasard()),
      executeur_(std::move(executeur)), socket_(std::make_shared<SocketUDP>(executeur_, 0, SocketUDP::Famille::ipv4)) {}

bool SessionFluxAudio::envoie(const AudioBloc& bloc, bool deLaSession) noexcept {
    auto issue = envoieSousVerrou(bloc, deLaSession);
    if (issue.message) Journal::info("audio", std::move(*issue.message));
    return issue.parti;
}

SessionFluxAudio::Issue SessionFluxAudio::envoieSousVerrou(const AudioBloc& bloc, bool deLaSession) noexcept {
    std::lock_guard verrou(verrou_);
    auto& e = etat_;
    // A missing destination stops every block, while the open flag and the minimum timestamp bind
    // only engine blocks. The session's silence can therefore go out while the stream is still
    // closed.
    if ((!deLaSession && !e.ouverte) || !e.destination ||
        (!deLaSession && !franchitHorodatageMinimal(e.horodatageMinimal, bloc.horodatage))) {
        ++e.compteurs.ignores;
        return {};
    }

    if (auto echec = e.scelleur.scelle(bloc, e.marqueurAPoser || bloc.debutDeFlux, e.paquet))
        return {.message = compteEchec("chiffrement d'un paquet en échec : ", *echec)};
    // Cleared only once sealing succeeded: after a failure the mark stays pending and goes on the
    // next block.
    e.marqueurAPoser = false;
    e.dernierHorodatage = bloc.horodatage;
    // Kept before the send, so a packet the socket refuses can still be resent on request. The
    // store exists here because adresse sets it together with the destination tested above.
    e.tampon->garde(e.paquet.donnee, e.paquet.numeroSequence());

    bool parti = false;
    try {
        parti = socket_->envoie(e.paquet.donnee, *e.destination);
    } catch (const ErreurAirPlay& erreur) {
        return {.message = compteEchec("envoi d'un paquet en échec : ", erreur)};
    }
    if (!parti) {
        ++e.compteurs.nonPartis;
        return {};
    }
    ++e.compteurs.envoyes;
    // Silences count as sent but stop here: the bytes, the send times and the largest gap describe
    // engine blocks only.
    if (deLaSession) {
        ++e.compteurs.silences;
        return {.parti = true, .message = std::nullopt};
    }
    const auto maintenant = Auralin::HorlogeContinue::now();
    auto& c = e.compteurs;
    // Sends at 0, 8 and 30 ms give a largest gap of 22 ms. ouvre and reprend reset dernierEnvoi,
    // so a pause is not measured as a gap.
    if (c.dernierEnvoi) c.ecartMax = std::max(c.ecartMax, maintenant - *c.dernierEnvoi);
    if (!c.premierEnvoi) c.premierEnvoi = maintenant;
    c.dernierEnvoi = maintenant;
    c.octets += static_cast<std::int64_t>(e.paquet.donnee.size());
    return {.parti = true, .message = std::nullopt};
}

std::optional<std::string> SessionFluxAudio::compteEchec(const char* quoi, const ErreurAirPlay& erreur) {
    auto& c = etat_.compteurs;
    c.derniereErreur = erreur;
    // Sealing and sending share this counter, so only the first failure of either kind yields a
    // text; derniereErreur still follows the latest one.
    if (++c.erreursEnvoi != 1) return std::nullopt;
    return quoi + erreur.detailOuDescription();
}

void SessionFluxAudio::adresse(AdresseUDP destination) {
    // Built before the lock to keep the critical section short, and before destination is moved
    // from, since its host is read here.
    auto tampon = std::make_shared<HorlogeTamponRetransmission>(destination.hote(), executeur_);
    std::lock_guard verrou(verrou_);
    etat_.destination = std::move(destination);
    etat_.tampon = std::move(tampon);
}

std::uint16_t SessionFluxAudio::prochainNumeroSequence() const {
    std::lock_guard verrou(verrou_);
    return etat_.scelleur.prochainNumeroSequence();
}

void SessionFluxAudio::ouvre(std::uint32_t horodatageMinimal) {
    std::lock_guard verrou(verrou_);
    etat_.ouverte = true;
    etat_.marqueurAPoser = false;
    etat_.horodatageMinimal = horodatageMinimal;
    etat_.compteurs.dernierEnvoi.reset();
}

SessionFluxAudio::Arret SessionFluxAudio::suspend() {
    // Closing the gate and reading both values under one lock means no engine block can slip in
    // between and make the returned position stale.
    std::lock_guard verrou(verrou_);
    etat_.ouverte = false;
    return {etat_.dernierHorodatage, etat_.scelleur.prochainNumeroSequence()};
}

void SessionFluxAudio::reprend() {
    std::lock_guard verrou(verrou_);
    etat_.ouverte = true;
    etat_.marqueurAPoser = true;
    etat_.horodatageMinimal.reset();
    etat_.compteurs.dernierEnvoi.reset();
}

std::optional<HorlogeBilanRetransmission> SessionFluxAudio::traite(const DatagrammeUDP& datagramme,
                                                                   SocketUDP& via) {
    // The shared pointer is copied under the mutex and used outside it, so a resend does not hold
    // up a send, and the store stays alive even if adresse replaces it meanwhile.
    const auto magasin = tampon();
    if (!magasin) return std::nullopt;
    return magasin->traite(datagramme, via);
}

std::shared_ptr<HorlogeTamponRetransmission> SessionFluxAudio::tampon() const {
    std::lock_guard verrou(verrou_);
    return etat_.tampon;
}

SessionCompteursAudio SessionFluxAudio::compteurs() const {
    std::lock_guard verrou(verrou_);
    return etat_.compteurs;
}

} // namespace AuralinAirPlay
