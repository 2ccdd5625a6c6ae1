/*
 * Construction goes all the way from socket to listening port or throws, so a peer can connect as
 * soon as the object exists, even before the test accepts on the descriptor.
 */
#pragma once
// A TCP socket listening on a free port of 127.0.0.1, for a peer that a test plays itself; closed when the
// object goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace AuralinTests {

class EcouteLocale {
public:
    explicit EcouteLocale(int file = 1) : descripteur_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t longueur = sizeof adresse;
        // The port is still 0 here, which lets the kernel choose a free one at bind; getsockname
        // then overwrites the address with that choice.
        if (descripteur_ < 0 || ::bind(descripteur_, reinterpret_cast<sockaddr*>(&adresse), longueur) != 0 ||
            ::listen(descripteur_, file) != 0 ||
            ::getsockname(descripteur_, reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0) {
            // The destructor does not run when a constructor throws.
            if (descripteur_ >= 0) ::close(descripteur_);
            throw std::runtime_error("écoute TCP");
        }
        port_ = ntohs(adresse.sin_port);
    }
    ~EcouteLocale() { ::close(descripteur_); }
    EcouteLocale(const EcouteLocale&) = delete;
    EcouteLocale& operator=(const EcouteLocale&) = delete;

    // Lent, not given: the destructor closes it, so callers must not.
    int descripteur() const noexcept { return descripteur_; }
    std::uint16_t port() const noexcept { return port_; }

private:
    int descripteur_;
    std::uint16_t port_ = 0;
};

} // namespace AuralinTests
