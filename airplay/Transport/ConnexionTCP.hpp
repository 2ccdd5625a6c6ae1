#pragma once
// The library's one TCP client connection, an actor: every operation runs on the connection's own strand.
//
// - Opening resolves the host through the system resolver and connects with Nagle's algorithm off, within a
//   deadline; the first failure ends the opening.
// - Sends leave in call order, each with its deadline; a failed, late or cancelled send ends the connection.
// - A receive loop buffers whatever arrives (chunks of at most 65,536 bytes) from the opening on, and pauses
//   while 1,048,576 bytes or more wait; taking the buffer resumes it.
// - One reader at a time takes the whole buffer, with an optional deadline; a late or cancelled read leaves
//   the connection open.
// - A transform (the paired link's encryption) may be installed once, with the bytes already received but
//   not consumed.
// - The first reason the connection ended is recorded and reported to every later send and read (after
//   whatever is still buffered).
//
// Every failure is one ErreurAirPlay. The connection is shared (std::shared_ptr); when the last reference
// goes, the socket is closed.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Transport/TransformationFlux.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace AuralinAirPlay {

class ConnexionTCP final : public std::enable_shared_from_this<ConnexionTCP> {
public:
    static constexpr Auralin::Duree delaiParDefaut = std::chrono::seconds(5);
    static constexpr std::size_t tailleMorceau = 65536;
    static constexpr std::size_t plafondTampon = 1048576;

    // Opens a connection to `hote` (a name or an address text) on the caller's execution context. Fails with
    // `reseau("port 0 invalide")` for port 0 without touching the network, `delaiDepasse` when no connection
    // is made within `delai`, `annulee` when the caller is cancelled, or the translated error.
    static asio::awaitable<std::shared_ptr<ConnexionTCP>> ouvre(std::string hote, std::uint16_t port,
                                                                Auralin::Duree delai = delaiParDefaut);

    ~ConnexionTCP();
    ConnexionTCP(const ConnexionTCP&) = delete;
    ConnexionTCP& operator=(const ConnexionTCP&) = delete;

    const std::string& hote() const noexcept { return hote_; }
    std::uint16_t port() const noexcept { return port_; }
    // Numeric texts of the two ends, as they were when the connection opened.
    const std::optional<std::string>& adresseLocale() const noexcept { return adresseLocale_; }
    const std::optional<std::string>& adresseDistante() const noexcept { return adresseDistante_; }

    // Sends `donnee` (through the transform, when one is installed) and returns when the system has taken
    // all of it. Fails with the recorded end, `annulee` (nothing sent when already cancelled), `delaiDepasse`
    // or the translated error; every failure after the bytes were handed over ends the connection.
    asio::awaitable<void> envoie(Octets donnee, Auralin::Duree delai = delaiParDefaut);

    // The bytes received since the last read (never empty), waiting for some when there are none. Without a
    // deadline it waits until bytes arrive, the connection ends or the caller is cancelled. Fails with the
    // recorded end once nothing is buffered, `delaiDepasse`, `annulee`, or `etatInvalide` when another read
    // waits already.
    asio::awaitable<Octets> recois(std::optional<Auralin::Duree> delai);

    // Fails with `etatInvalide` during a read, or when a transform is replaced while bytes are unread;
    // nothing changes then. `octetsNonLus` are bytes the caller received after the switch: they go first.
    asio::awaitable<void> installe(std::unique_ptr<TransformationFlux> transformation,
                                   Octets octetsNonLus = {});

    // Ends the connection: the recorded end is `delaiDepasse` when `apres` is `delaiDepasse`,
    // `connexionPerdue` otherwise. Does nothing on an ended connection.
    asio::awaitable<void> ferme(std::optional<ErreurAirPlay> apres);

    asio::awaitable<bool> estFermee();
    asio::awaitable<std::optional<ErreurAirPlay>> raisonFermeture();
    // The peer ended the connection (end of stream or connection reset).
    asio::awaitable<bool> fermeeParLePair();

    // The library's error for a system or resolver error.
    static ErreurAirPlay traduit(const std::error_code& erreur);

private:
    struct Etat;
    ConnexionTCP(std::string hote, std::uint16_t port, asio::any_io_executor executeur);

    std::string hote_;
    std::uint16_t port_;
    std::optional<std::string> adresseLocale_;
    std::optional<std::string> adresseDistante_;
    std::shared_ptr<Etat> etat_;
};

} // namespace AuralinAirPlay
