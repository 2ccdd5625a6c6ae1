/*
 * Converts between the text and the socket form of a UDP address: `getaddrinfo` turns a numeric
 * host and port into raw bytes, `getnameinfo` turns a raw address back into text. Either way the
 * object ends up holding host, port and bytes, ready for logging, comparing and sending.
 */
#include "airplay/Transport/AdresseUDP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Hachage.hpp"
#include "fondation/Nombres.hpp"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <memory>

namespace AuralinAirPlay {

AdresseUDP::AdresseUDP(std::string hote, std::uint16_t port, Octets brute)
    : hote_(std::move(hote)), port_(port), brute_(std::move(brute)) {}

AdresseUDP::AdresseUDP(std::string hote, std::uint16_t port) : hote_(std::move(hote)), port_(port) {
    // A text cut short by a zero byte would name another address than the one compared and logged.
    const bool textuel = hote_.find('\0') == std::string::npos;
    addrinfo indices{};
    indices.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = SOCK_DGRAM;
    addrinfo* resultats = nullptr;
    const std::string service = Auralin::texteEntier(port);
    // The zero-byte test comes first, so `getaddrinfo` never sees a shortened text. The error uses
    // `hote_` because `hote` has been moved from.
    if (!textuel || ::getaddrinfo(hote_.c_str(), service.c_str(), &indices, &resultats) != 0 ||
        resultats == nullptr || resultats->ai_addr == nullptr) {
        if (resultats != nullptr) ::freeaddrinfo(resultats);
        throw ErreurAirPlay::reseau("adresse UDP non numérique ou invalide : " + hote_);
    }
    // Frees the list even if the copy below throws.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> liberation(resultats, &::freeaddrinfo);
    const auto* debut = reinterpret_cast<const std::uint8_t*>(resultats->ai_addr);
    brute_.assign(debut, debut + resultats->ai_addrlen);
}

std::optional<AdresseUDP> AdresseUDP::depuisBrute(const sockaddr* adresse, socklen_t longueur) {
    char hote[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(adresse, longueur, hote, sizeof hote, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return std::nullopt;
    const auto port = Auralin::entierDepuisTexte(service);
    // Checked before the narrowing cast, which would turn 65536 into 0.
    if (!port || *port < 0 || *port > 65535) return std::nullopt;
    const auto* debut = reinterpret_cast<const std::uint8_t*>(adresse);
    // Keeps the given bytes as they are, so an IPv6 scope survives for a reply.
    return AdresseUDP(hote, static_cast<std::uint16_t>(*port), Octets(debut, debut + longueur));
}

std::string AdresseUDP::hoteCanonique(const std::string& hote) {
    char texte[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, hote.c_str(), &v4) == 1) return ::inet_ntop(AF_INET, &v4, texte, sizeof texte);
    if (::inet_pton(AF_INET6, hote.c_str(), &v6) != 1) return hote;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        return ::inet_ntop(AF_INET, &v4, texte, sizeof texte);
    }
    return ::inet_ntop(AF_INET6, &v6, texte, sizeof texte);
}

bool AdresseUDP::estIPv6() const noexcept {
    sa_family_t famille = AF_UNSPEC;
    // Guards the copy below: too few bytes, or none, count as not IPv6.
    if (brute_.size() < offsetof(sockaddr, sa_family) + sizeof famille) return false;
    std::memcpy(&famille, brute_.data() + offsetof(sockaddr, sa_family), sizeof famille);
    return famille == AF_INET6;
}

std::string AdresseUDP::description() const {
    const std::string port = Auralin::texteEntier(port_);
    // Only an IPv6 text holds a colon: "::1" with port 7000 gives "[::1]:7000".
    if (hote_.find(':') != std::string::npos) return "[" + hote_ + "]:" + port;
    return hote_ + ":" + port;
}

std::size_t AdresseUDP::hache() const noexcept {
    // Must cover the same fields as `operator==`, or equal addresses could hash differently.
    return Auralin::Hacheur().ajoute(hote_).ajoute(port_).valeur();
}

} // namespace AuralinAirPlay
