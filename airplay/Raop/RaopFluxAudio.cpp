/*
 * Turns audio blocks into numbered RTP packets and sends them over UDP, keeping each one for
 * retransmission. A block goes through envoie, which prepares the frame, then takes the lock,
 * applies the opening and timestamp checks, and hands over to emets, preceded by emetsTete when
 * lead-in packets are due. No packet leaves before regleDestination has been called, and the
 * group's blocks also need ouvreAuGroupe. Numbering, marker, lead-in and counters share one state
 * under the mutex.
 */
#include "airplay/Raop/RaopFluxAudio.hpp"

#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Audio/AudioHorodatageMinimal.hpp"
#include "airplay/Commun/Journal.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Raop/RaopTrameALAC.hpp"
#include "fondation/Aleatoire.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <utility>

namespace AuralinAirPlay {

// The socket is built from the member executeur_, the parameter being already moved from, so
// executeur_ must stay declared before socket_.
RaopFluxAudio::RaopFluxAudio(asio::any_io_executor executeur, std::uint32_t ssrc, RaopTrames trames)
    : executeur_(std::move(executeur)), socket_(std::make_shared<SocketUDP>(executeur_, 0, SocketUDP::Famille::ipv4)),
      ssrc_(ssrc), trames_(trames) {
    etat_.prochainNumeroSequence = static_cast<std::uint16_t>(Auralin::aleatoire64());
}

std::shared_ptr<HorlogeTamponRetransmission> RaopFluxAudio::tampon() const {
    std::lock_guard garde(verrou_);
    return etat_.tampon;
}

// Address and store are set under one lock: emets dereferences both, and envoie tests only the
// address.
void RaopFluxAudio::regleDestination(const AdresseUDP& destination) {
    auto tampon = std::make_shared<HorlogeTamponRetransmission>(destination.hote(), executeur_);
    std::lock_guard garde(verrou_);
    etat_.destination = destination;
    etat_.tampon = std::move(tampon);
}

std::uint16_t RaopFluxAudio::prochainNumeroSequence() const {
    std::lock_guard garde(verrou_);
    return etat_.prochainNumeroSequence;
}

void RaopFluxAudio::ouvreAuGroupe(bool marqueurAPoser, std::uint32_t horodatageMinimal, int paquetsDeTete,
                                  OctetsVue silence) {
    Octets trame(silence.begin(), silence.end());
    if (paquetsDeTete > 0 && trames_ == RaopTrames::brutes) {
        trame.resize(RaopTrameALAC::taille);
        // A payload that makes no raw frame cancels the lead-in; the opening itself still takes
        // place.
        if (!RaopTrameALAC::nonCompressee(silence, trame)) paquetsDeTete = 0;
    }
    std::lock_guard garde(verrou_);
    etat_.ouverte = true;
    etat_.marqueurAPoser = marqueurAPoser;
    etat_.horodatageMinimal = horodatageMinimal;
    etat_.paquetsDeTete = std::max(0, paquetsDeTete);
    etat_.trameDeTete = std::move(trame);
    // With no previous send on record, the first group packet after the opening measures no
    // interval.
    etat_.compteurs.dernierEnvoi.reset();
}

// Taking the lock waits for a send in progress, so the position includes it, and later group
// blocks are ignored.
RaopFluxAudio::Position RaopFluxAudio::fermeAuGroupe() {
    std::lock_guard garde(verrou_);
    etat_.ouverte = false;
    return {etat_.prochainNumeroSequence, etat_.dernierHorodatage};
}

RaopCompteursAudio RaopFluxAudio::compteurs() const {
    std::lock_guard garde(verrou_);
    return etat_.compteurs;
}

bool RaopFluxAudio::envoie(const AudioBloc& bloc, bool deLaSession, bool marqueur) noexcept {
    // One frame buffer per sending thread: built outside the lock without allocating.
    thread_local Octets trameBrute(RaopTrameALAC::taille);
    OctetsVue trame = bloc.charge;
    bool aUneTrame = true;
    if (trames_ == RaopTrames::brutes) {
        aUneTrame = RaopTrameALAC::nonCompressee(bloc.charge, trameBrute);
        trame = trameBrute;
    }

    bool parti = false;
    std::optional<std::string> message;
    {
        std::lock_guard garde(verrou_);
        auto& compteurs = etat_.compteurs;
        // The session's silence needs only a destination; a group block also needs the stream open
        // and a timestamp that passes the minimum.
        if ((!deLaSession && !etat_.ouverte) || !etat_.destination ||
            (!deLaSession && !franchitHorodatageMinimal(etat_.horodatageMinimal, bloc.horodatage))) {
            ++compteurs.ignores;
            return false;
        }
        // A refused block leaves the pending marker and lead-in untouched for the next block that
        // makes a frame.
        if (aUneTrame) {
            // The lead-in goes first, so it takes the earlier sequence numbers and the pending
            // marker; the block gets the marker only when no lead-in was sent.
            auto tete = deLaSession ? std::nullopt : emetsTete(bloc.horodatage);
            const bool marque = deLaSession ? marqueur : std::exchange(etat_.marqueurAPoser, false);
            message = emets(bloc.horodatage, trame, deLaSession, marque, parti);
            // No text is lost here: only the stream's first send error returns one, so the lead-in
            // and the block cannot both have a message.
            if (tete) message = std::move(tete);
        } else if (++compteurs.blocsRefuses == 1)
            message = "bloc de " + Auralin::texteEntier(static_cast<std::int64_t>(bloc.charge.size())) +
                      " octets : PCM de " + Auralin::texteEntier(RaopTrameALAC::tailleEntree) +
                      " octets attendu pour des trames brutes";
    }
    if (message) Journal::info("raop", *message);
    return parti;
}

std::optional<std::string> RaopFluxAudio::emetsTete(std::uint32_t horodatageBloc) noexcept {
    std::optional<std::string> message;
    // Zeroing the count sends the lead-in once per opening.
    const auto paquets = static_cast<std::uint32_t>(std::exchange(etat_.paquetsDeTete, 0));
    const auto images = static_cast<std::uint32_t>(AudioFormatAirPlay::imagesParPaquet);
    // Timestamps climb towards the block's: with 3 packets before a block at 10000 they are 8944,
    // 9296 and 9648. Unsigned arithmetic wraps below 0, as RTP timestamps do.
    for (std::uint32_t reste = paquets; reste > 0; --reste) {
        bool parti = false;
        auto echec = emets(horodatageBloc - reste * images, etat_.trameDeTete, true,
                           std::exchange(etat_.marqueurAPoser, false), parti);
        if (echec && !message) message = std::move(echec);
    }
    return message;
}

std::optional<std::string> RaopFluxAudio::emets(std::uint32_t horodatage, OctetsVue trame, bool deLaSession,
                                                bool marque, bool& parti) noexcept {
    // One packet buffer per sending thread, its capacity kept from one packet to the next.
    thread_local Octets paquet;
    auto& compteurs = etat_.compteurs;
    const std::uint16_t numero = etat_.prochainNumeroSequence;
    paquet.clear();
    AudioEnTeteRTP{.marqueur = marque, .numeroSequence = numero, .horodatage = horodatage, .ssrc = ssrc_}
        .ajoute(paquet);
    paquet.insert(paquet.end(), trame.begin(), trame.end());

    // The number is used up and the packet stored before the send is tried, so a packet the socket
    // does not take can still be retransmitted on request. After 65535 the number returns to 0.
    ++etat_.prochainNumeroSequence;
    if (marque) ++compteurs.marques;
    etat_.dernierHorodatage = horodatage;
    etat_.tampon->garde(paquet, numero);

    try {
        // When this throws, parti keeps the caller's false.
        parti = socket_->envoie(paquet, *etat_.destination);
    } catch (const ErreurAirPlay& e) {
        compteurs.derniereErreur = e;
        if (++compteurs.erreursEnvoi == 1) return "envoi d'un paquet en échec : " + e.detailOuDescription();
        return std::nullopt;
    }
    if (!parti) {
        ++compteurs.nonPartis;
        return std::nullopt;
    }
    ++compteurs.envoyes;
    // Silence stops here, so the send times, the longest interval and the byte count describe the
    // group's audio alone.
    if (deLaSession) {
        ++compteurs.silences;
        return std::nullopt;
    }
    const auto maintenant = Auralin::HorlogeContinue::now();
    if (compteurs.dernierEnvoi) compteurs.ecartMax = std::max(compteurs.ecartMax, maintenant - *compteurs.dernierEnvoi);
    if (!compteurs.premierEnvoi) compteurs.premierEnvoi = maintenant;
    compteurs.dernierEnvoi = maintenant;
    compteurs.octets += static_cast<std::int64_t>(paquet.size());
    return std::nullopt;
}

} // namespace AuralinAirPlay
