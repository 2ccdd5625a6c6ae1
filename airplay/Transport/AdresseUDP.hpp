#pragma once
// The destination or sender of a datagram: the host as a numeric address text, the port, and the raw
// socket address the system gives and takes. Equality and hashing use the host text and the port only.

#include "airplay/Commun/Octets.hpp"

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace AuralinAirPlay {

class AdresseUDP {
public:
    // From a numeric host text (IPv4 or IPv6) and a port; never looks a name up. Fails with
    // `reseau("adresse UDP non numérique ou invalide : " + hote)`.
    AdresseUDP(std::string hote, std::uint16_t port);

    // From a raw socket address; none when it cannot be read back as a numeric host and a port.
    static std::optional<AdresseUDP> depuisBrute(const sockaddr* adresse, socklen_t longueur);

    // One text per address, for comparing hosts that the system may write differently: an IPv4-mapped IPv6
    // address ("::ffff:192.0.2.1") is its IPv4 text, an IPv6 text is its shortest lower-case form; a text
    // that is no numeric address (one with a zone suffix, say) is returned unchanged.
    static std::string hoteCanonique(const std::string& hote);

    const std::string& hote() const noexcept { return hote_; }
    std::uint16_t port() const noexcept { return port_; }
    const Octets& brute() const noexcept { return brute_; }
    bool estIPv6() const noexcept;

    // "hote:port", or "[hote]:port" for an IPv6 text.
    std::string description() const;

    friend bool operator==(const AdresseUDP& a, const AdresseUDP& b) noexcept {
        return a.hote_ == b.hote_ && a.port_ == b.port_;
    }
    std::size_t hache() const noexcept;

private:
    AdresseUDP(std::string hote, std::uint16_t port, Octets brute);

    std::string hote_;
    std::uint16_t port_;
    Octets brute_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::AdresseUDP> {
    std::size_t operator()(const AuralinAirPlay::AdresseUDP& a) const noexcept { return a.hache(); }
};
