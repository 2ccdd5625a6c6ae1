#pragma once
// A blocking UDP peer for the tests, on its own POSIX socket, independent of the library's socket: it sends
// to a loopback port and waits a bounded time for what comes back.

#include "airplay/Commun/Octets.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace AuralinTests {

class PairUDP {
public:
    // Bound to `hote` (any 127.0.0.0/8 address works on Linux's loopback) on an ephemeral port.
    explicit PairUDP(const std::string& hote = "127.0.0.1") : descripteur_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        if (descripteur_ < 0) throw std::runtime_error("socket");
        sockaddr_in adresse = adresseDe(hote, 0);
        if (::bind(descripteur_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
            ::close(descripteur_);
            throw std::runtime_error("bind " + hote);
        }
        socklen_t longueur = sizeof adresse;
        ::getsockname(descripteur_, reinterpret_cast<sockaddr*>(&adresse), &longueur);
        port_ = ntohs(adresse.sin_port);
    }
    ~PairUDP() { ::close(descripteur_); }
    PairUDP(const PairUDP&) = delete;
    PairUDP& operator=(const PairUDP&) = delete;

    std::uint16_t port() const noexcept { return port_; }

    void envoie(AuralinAirPlay::OctetsVue donnee, std::uint16_t port, const std::string& hote = "127.0.0.1") const {
        const sockaddr_in vers = adresseDe(hote, port);
        ::sendto(descripteur_, donnee.data(), donnee.size(), 0, reinterpret_cast<const sockaddr*>(&vers), sizeof vers);
    }

    // The next datagram, or none after `attente`.
    std::optional<AuralinAirPlay::Octets> recois(std::chrono::milliseconds attente = std::chrono::seconds(5)) const {
        timeval delai{.tv_sec = attente.count() / 1000, .tv_usec = attente.count() % 1000 * 1000};
        ::setsockopt(descripteur_, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
        return lis(0);
    }

    // A datagram that has already arrived, or none.
    std::optional<AuralinAirPlay::Octets> recoisArrive() const { return lis(MSG_DONTWAIT); }

private:
    std::optional<AuralinAirPlay::Octets> lis(int options) const {
        AuralinAirPlay::Octets tampon(65536);
        const auto n = ::recv(descripteur_, tampon.data(), tampon.size(), options);
        if (n < 0) return std::nullopt;
        tampon.resize(static_cast<std::size_t>(n));
        return tampon;
    }

    static sockaddr_in adresseDe(const std::string& hote, std::uint16_t port) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_port = htons(port);
        ::inet_pton(AF_INET, hote.c_str(), &adresse.sin_addr);
        return adresse;
    }

    int descripteur_;
    std::uint16_t port_ = 0;
};

} // namespace AuralinTests
