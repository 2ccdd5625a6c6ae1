#pragma once
// The UDP audio sender of one AirPlay 1 session: each 352-frame block becomes one RTP packet (12-byte header
// and one ALAC frame) with the stream's next sequence number, kept for retransmission, sent to the speaker's
// audio port and counted.
//
// Fed from two sides outside the session's actor: the group's pump thread with the music, the session's
// silence task with its own silence. One mutex guards the whole state, held from the checks to the end of
// the send, so that packets of both sides take their sequence numbers in sending order; the frame is built
// before it is taken and the log written after it is released. Never throws, never blocks beyond the lock
// and one non-blocking send, and allocates nothing once each sending thread has sent its first packet.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"
#include "airplay/Raop/RaopCompteursAudio.hpp"
#include "airplay/Raop/RaopTrames.hpp"
#include "airplay/Transport/AdresseUDP.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace AuralinAirPlay {

class RaopFluxAudio {
public:
    // Where the stream stood when it was closed to the group: what a FLUSH names.
    struct Position {
        std::uint16_t prochainNumeroSequence;
        // The timestamp of the last packet built; none before the first.
        std::optional<std::uint32_t> dernierHorodatage;

        // The timestamp that follows the last packet; none before the first.
        std::optional<std::uint32_t> horodatageSuivant() const noexcept {
            if (!dernierHorodatage) return std::nullopt;
            return *dernierHorodatage + static_cast<std::uint32_t>(AudioFormatAirPlay::imagesParPaquet);
        }
    };

    // An IPv4 socket on a port the system chooses, read on `executeur`'s context; closed to the group,
    // without destination, from a random sequence number. Fails as the socket does.
    RaopFluxAudio(asio::any_io_executor executeur, std::uint32_t ssrc, RaopTrames trames);
    RaopFluxAudio(const RaopFluxAudio&) = delete;
    RaopFluxAudio& operator=(const RaopFluxAudio&) = delete;

    const std::shared_ptr<SocketUDP>& socket() const noexcept { return socket_; }
    std::uint32_t ssrc() const noexcept { return ssrc_; }
    RaopTrames trames() const noexcept { return trames_; }
    // The packets sent, by sequence number, answering the speaker only: made with the destination, none
    // before.
    std::shared_ptr<HorlogeTamponRetransmission> tampon() const;

    // One block as one packet. `deLaSession`: the session's own silence, which goes out whether or not the
    // stream is open to the group and whatever its minimum timestamp, with the marker bit when `marqueur`.
    // True when the packet left whole; every other outcome is counted, and the first refused block and the
    // first failed send of the stream's life are logged.
    bool envoie(const AudioBloc& bloc, bool deLaSession, bool marqueur) noexcept;

    // The speaker's audio address, once SETUP gave its port; a new retransmission store serves it.
    void regleDestination(const AdresseUDP& destination);
    std::uint16_t prochainNumeroSequence() const;
    // Open to the group's blocks from `horodatageMinimal` (wrap-around order), the first packet that follows
    // marked when `marqueurAPoser`; the time spent closed stays out of `ecartMax`. `paquetsDeTete` packets of
    // `silence` (a block's payload) go out right before the group's first block, under the timestamps that
    // precede it: receivers play the first packets after RECORD or FLUSH as silence, and these take their
    // place. They count as the session's silence.
    void ouvreAuGroupe(bool marqueurAPoser, std::uint32_t horodatageMinimal, int paquetsDeTete = 0,
                       OctetsVue silence = {});
    // Closed to the group's blocks (pause, close, loss).
    Position fermeAuGroupe();
    RaopCompteursAudio compteurs() const;

private:
    struct Etat {
        std::optional<AdresseUDP> destination;
        std::shared_ptr<HorlogeTamponRetransmission> tampon;
        bool ouverte = false;
        std::uint16_t prochainNumeroSequence = 0;
        bool marqueurAPoser = false;
        std::optional<std::uint32_t> horodatageMinimal;
        int paquetsDeTete = 0;
        Octets trameDeTete;
        std::optional<std::uint32_t> dernierHorodatage;
        RaopCompteursAudio compteurs;
    };

    // Under the lock, with a frame: builds, stores and sends the packet, counting its fate; the line to log,
    // if any.
    std::optional<std::string> emets(std::uint32_t horodatage, OctetsVue trame, bool deLaSession, bool marque,
                                     bool& parti) noexcept;
    // Under the lock, before the group's first block: the lead-in packets, if any are due.
    std::optional<std::string> emetsTete(std::uint32_t horodatageBloc) noexcept;

    // Where the retransmission store writes its closing lines: the socket's.
    const asio::any_io_executor executeur_;
    const std::shared_ptr<SocketUDP> socket_;
    const std::uint32_t ssrc_;
    const RaopTrames trames_;
    mutable std::mutex verrou_;
    Etat etat_;
};

} // namespace AuralinAirPlay
