#pragma once
// Resolves one announced service to the IPv4 address and port of its host, once, through Avahi. Resolving
// asks for IPv4 explicitly: left unspecified, Avahi may answer with an IPv6 address such as ::1.
//
// The outcome is handed over once, to a function called on the Avahi thread (or in the constructor when
// the daemon cannot be used): the address, or none when Avahi fails, gives something other than IPv4, or
// the daemon goes away. The time limit is the caller's. Destroying the object abandons the resolution;
// nothing is called after the destructor returns.

#include "plateforme/ClientAvahi.hpp"
#include "plateforme/ServiceBonjour.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct AvahiServiceResolver;

namespace AuralinPlateforme {

struct AdresseIPv4 {
    // Dotted decimal, such as 192.168.1.20.
    std::string hote;
    std::uint16_t port = 0;

    friend bool operator==(const AdresseIPv4&, const AdresseIPv4&) = default;
};

class ResolutionBonjour final : private ClientAvahi::Observateur {
public:
    using Issue = std::function<void(std::optional<AdresseIPv4>)>;

    ResolutionBonjour(PointBonjour point, Issue issue);
    ~ResolutionBonjour();
    ResolutionBonjour(const ResolutionBonjour&) = delete;
    ResolutionBonjour& operator=(const ResolutionBonjour&) = delete;

private:
    friend struct RelaisResolutionBonjour;
    void connecte(AvahiClient* client) override;
    void deconnecte(const std::string& raison) override;
    void quitte() override;
    void termine(std::optional<AdresseIPv4> adresse);

    PointBonjour point_;
    Issue issue_;
    std::shared_ptr<ClientAvahi> client_;
    AvahiServiceResolver* resolveur_ = nullptr;
};

} // namespace AuralinPlateforme
