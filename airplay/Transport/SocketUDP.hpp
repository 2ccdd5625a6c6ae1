#pragma once
// The library's one UDP endpoint: a socket bound to a local port (0: one the system chooses), drained as soon
// as it is readable, one datagram per completion so that a flood never holds a thread of the context, into a
// queue of at most 1024 datagrams (the oldest dropped and counted when full), from which one reader at a time
// takes the oldest, with an optional deadline.
//
// Sending is synchronous, never blocks and is safe from any thread: a full socket buffer gives false (the
// datagram is dropped, not an error), so that real-time senders drop and count instead of waiting.
//
// The socket is shared (std::shared_ptr); `ferme()` ends it, and so does the destructor. Queued datagrams
// stay readable after closing; then reads fail with `connexionPerdue`.

#include "airplay/Transport/AdresseUDP.hpp"
#include "airplay/Transport/DatagrammeUDP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace AuralinAirPlay {

class SocketUDP final {
public:
    enum class Famille : std::uint8_t { ipv4, ipv6 };

    static constexpr std::size_t capaciteFile = 1024;

    // Binds a socket on the wildcard address and arms its receiving side on `executeur`'s context. Fails with
    // `reseau`: "socket : …", "fcntl : …", "port UDP <port> déjà utilisé", "bind : …", or, when the port the
    // system chose cannot be read back, "port local illisible après bind : …".
    SocketUDP(asio::any_io_executor executeur, std::uint16_t port = 0, Famille famille = Famille::ipv4);
    ~SocketUDP();
    SocketUDP(const SocketUDP&) = delete;
    SocketUDP& operator=(const SocketUDP&) = delete;

    // The port bound, the system's choice when 0 was asked.
    std::uint16_t portLocal() const noexcept { return portLocal_; }
    Famille famille() const noexcept { return famille_; }
    std::size_t datagrammesPerdus() const;

    // True when the whole datagram left, false when the socket had no room. Fails with `reseau` for a
    // destination of the other family (tested first), `connexionPerdue` once closed, otherwise with the
    // socket error of the errno (`erreurSocket`: `introuvable` for an unreachable host, `reseau("sendto : …")`…).
    bool envoie(OctetsVue donnee, const AdresseUDP& vers);

    // The oldest received datagram, waiting for one when none is queued. Fails with `delaiDepasse`,
    // `annulee`, `connexionPerdue` (closed and nothing queued) or `etatInvalide` when another read waits
    // already.
    asio::awaitable<DatagrammeUDP> recois(std::optional<Auralin::Duree> delai);

    // Idempotent, any thread. Wakes a waiting reader with `connexionPerdue`.
    void ferme();

private:
    struct Etat;

    std::uint16_t portLocal_ = 0;
    Famille famille_;
    std::shared_ptr<Etat> etat_;
};

} // namespace AuralinAirPlay
