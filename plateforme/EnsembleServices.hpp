#pragma once
// The result set of one browsed service type, built from Avahi's events: a service is announced once per
// interface and IP protocol (each a "copy"), and its port and TXT record arrive separately. A service is part
// of the set from the moment they are known until its last copy goes; copies merge into one entry. When the
// daemon comes back after a restart, the services already known stay (with their TXT) until the new
// browser's first complete pass says which are gone, so that a restart shows no false disappearance.
//
// Plain data, driven by the browser on Avahi's thread.

#include "plateforme/ServiceBonjour.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace AuralinPlateforme {

class EnsembleServices {
public:
    // An interface index and an IP protocol, as Avahi numbers them.
    using Copie = std::pair<int, int>;

    // True for the first copy of a service not yet seen in this pass: its TXT is to be resolved.
    bool ajoute(const PointBonjour& point, Copie copie);
    // True when that was its last copy: the service is gone and its TXT no longer needs following.
    bool retire(const PointBonjour& point, Copie copie);
    // The service's port and TXT, new or changed. Ignored for a service that has no copy.
    void resolu(const PointBonjour& point, std::uint16_t port, EntreesTXT txt);

    // A new browser starts (the daemon came back): every copy is forgotten, the services are kept as they
    // were until `passeComplete`.
    void recommence();
    // The browser has reported everything it knows: services not seen again since `recommence` are gone.
    void passeComplete();

    // The services whose port and TXT are known, in the order they first appeared.
    std::vector<ServiceBonjour> resultats() const;

private:
    struct Entree {
        PointBonjour point;
        std::set<Copie> copies;
        std::optional<std::pair<std::uint16_t, EntreesTXT>> resolution;
        // Seen by the current browser; false for a service kept across a restart until it is seen again.
        bool confirme = true;
    };

    Entree* trouve(const PointBonjour& point);

    std::vector<Entree> entrees_;
};

} // namespace AuralinPlateforme
