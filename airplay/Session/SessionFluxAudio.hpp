#pragma once
// The sealed audio stream of one AirPlay 2 session: each block becomes one sealed RTP packet, kept for
// retransmission and sent at once to the speaker's audio port from the caller's thread.
//
// Two kinds of sender feed it: the group's pump (engine blocks, admitted only while the stream is open and
// from its minimum timestamp on) and the session's own silence (`deLaSession`, sent as soon as the stream
// has a destination). The session moves the stream through its life with the operations below, each one
// short critical section under the stream's one mutex; a send also runs whole under it, so the pump, the
// silence sender and the session may call from any thread. The stream has no task or timer of its own.

#include "airplay/Audio/AudioBloc.hpp"
#include "airplay/Audio/AudioPaquet.hpp"
#include "airplay/Audio/AudioScelleur.hpp"
#include "airplay/Horloge/HorlogeBilanRetransmission.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"
#include "airplay/Session/SessionCompteursAudio.hpp"
#include "airplay/Transport/AdresseUDP.hpp"
#include "airplay/Transport/DatagrammeUDP.hpp"
#include "airplay/Transport/SocketUDP.hpp"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace AuralinAirPlay {

class SessionFluxAudio final {
public:
    // Where the stream stood when it stopped taking engine blocks: what the FLUSH that follows announces.
    struct Arret {
        std::optional<std::uint32_t> dernierHorodatage;
        std::uint16_t prochainNumeroSequence;
    };

    // A fresh key, a random first sequence number, and an IPv4 socket on an ephemeral port of `executeur`'s
    // context. Fails with the socket's error, or `chiffrement` when the system cannot give a random key.
    SessionFluxAudio(asio::any_io_executor executeur, std::uint32_t ssrc);
    SessionFluxAudio(const SessionFluxAudio&) = delete;
    SessionFluxAudio& operator=(const SessionFluxAudio&) = delete;

    std::uint32_t ssrc() const noexcept { return ssrc_; }
    // The 32 key bytes the stream setup hands to the speaker.
    // Set once at construction and never changed: read without the mutex.
    const Octets& cle() const noexcept { return etat_.scelleur.cle(); }
    SocketUDP& socket() noexcept { return *socket_; }

    // Seals and sends one block; true when the socket took the packet whole. Never throws, never waits,
    // allocates nothing once the first packets are out. The first sealing or send failure of the stream's
    // life is logged (category "audio"), after the mutex is released.
    bool envoie(const AudioBloc& bloc, bool deLaSession) noexcept;

    // The session's moves, one per moment of its life.
    // The stream setup gave the speaker's audio address; the retransmission store serves that host only.
    void adresse(AdresseUDP destination);
    // The sequence number the next packet will carry (the initial FLUSH announces it).
    std::uint16_t prochainNumeroSequence() const;
    // The opening succeeded: engine blocks pass from `horodatageMinimal` on. The opening gives the timestamp
    // that follows its own silence (the initial FLUSH's when it sent none), so that no timestamp goes out
    // twice with two different payloads.
    void ouvre(std::uint32_t horodatageMinimal);
    // Pause, release or loss: engine blocks are refused from now on.
    Arret suspend();
    // Resume after a pause: engine blocks pass again, the first one marked.
    void reprend();

    // Answers a resend request from the store; none when the datagram is no request for this stream (also
    // before the stream has a destination, when nothing was sent yet).
    std::optional<HorlogeBilanRetransmission> traite(const DatagrammeUDP& datagramme, SocketUDP& via);
    std::shared_ptr<HorlogeTamponRetransmission> tampon() const;

    SessionCompteursAudio compteurs() const;

    // Closes the socket; later sends fail and are counted.
    void ferme() noexcept { socket_->ferme(); }

private:
    struct Etat {
        Etat(std::uint32_t ssrc, std::uint16_t premierNumero) : scelleur(ssrc, premierNumero) {}

        AudioScelleur scelleur;
        std::optional<AdresseUDP> destination;
        std::shared_ptr<HorlogeTamponRetransmission> tampon;
        bool ouverte = false;
        bool marqueurAPoser = false;
        std::optional<std::uint32_t> horodatageMinimal;
        std::optional<std::uint32_t> dernierHorodatage;
        SessionCompteursAudio compteurs;
        // Reused for every packet: the audio path allocates nothing.
        AudioPaquet paquet;
    };

    // The send under the mutex; the text to log, when this failure is the stream's first.
    struct Issue {
        bool parti = false;
        std::optional<std::string> message;
    };
    Issue envoieSousVerrou(const AudioBloc& bloc, bool deLaSession) noexcept;
    // Counts a failure and gives its log text when it is the stream's first.
    std::optional<std::string> compteEchec(const char* quoi, const ErreurAirPlay& erreur);

    const std::uint32_t ssrc_;
    mutable std::mutex verrou_;
    Etat etat_;
    // Where the retransmission store writes its closing lines: the socket's.
    const asio::any_io_executor executeur_;
    const std::shared_ptr<SocketUDP> socket_;
};

} // namespace AuralinAirPlay
