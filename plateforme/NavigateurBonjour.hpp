#pragma once
// Browses one DNS-SD service type in a domain through Avahi and reports, on every change, the whole current
// result set with each service's port and TXT record; plus whether browsing works. A service enters the set
// only once its TXT is known, follows its TXT changes, and its copies on several interfaces and IP protocols are one
// entry. Browsing survives a restart of the daemon: it reports the failure, then `Pret` and the set again.
//
// The receiver is called on the Avahi thread (the first event may come within the constructor): it must only
// hand the event on (to a stream) and must not call back into this layer. Browsing starts in the constructor
// and ends in the destructor; no event comes after the destructor returns.

#include "plateforme/ClientAvahi.hpp"
#include "plateforme/EnsembleServices.hpp"
#include "plateforme/ServiceBonjour.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct AvahiServiceBrowser;
struct AvahiServiceResolver;

namespace AuralinPlateforme {

struct EvenementBonjour {
    // The services now announced, each with its TXT.
    struct Resultats {
        std::vector<ServiceBonjour> services;
    };
    // Browsing works.
    struct Pret {};
    // Browsing does not work, for Avahi's reason (the daemon is gone, the bus cannot be reached…).
    struct Panne {
        std::string description;
    };

    std::variant<Resultats, Pret, Panne> valeur;
};

class NavigateurBonjour final : private ClientAvahi::Observateur {
public:
    using Recepteur = std::function<void(EvenementBonjour)>;

    // `type` such as "_airplay._tcp", `domaine` such as "local".
    NavigateurBonjour(std::string type, std::string domaine, Recepteur recepteur);
    ~NavigateurBonjour();
    NavigateurBonjour(const NavigateurBonjour&) = delete;
    NavigateurBonjour& operator=(const NavigateurBonjour&) = delete;

private:
    friend struct RelaisNavigateurBonjour;
    void connecte(AvahiClient* client) override;
    void deconnecte(const std::string& raison) override;
    void quitte() override { libere(); }
    void surService(int interface, int protocole, int evenement, const char* nom, const char* type,
                    const char* domaine);
    void surResolution(const PointBonjour& point, std::uint16_t port, const void* txt);
    void libere();
    void publieSiChange();

    struct Resolveur;

    std::string type_;
    std::string domaine_;
    Recepteur recepteur_;
    std::shared_ptr<ClientAvahi> client_;
    AvahiServiceBrowser* navigateur_ = nullptr;
    std::vector<std::unique_ptr<Resolveur>> resolveurs_;
    EnsembleServices ensemble_;
    // Whether a browser ran before: the next one resynchronises instead of starting from nothing.
    bool dejaConnecte_ = false;
    std::optional<std::vector<ServiceBonjour>> publie_;
    std::string panne_;
};

} // namespace AuralinPlateforme
