/*
 * Runs one Avahi service resolver and hands its outcome to `issue_` a single time. Registering
 * with the shared client leads to `connecte`, which starts the resolver; its answer, a failure to
 * start it and the loss of the daemon all end in `termine`.
 */
#include "plateforme/ResolutionBonjour.hpp"

#include <avahi-client/lookup.h>
#include <avahi-common/address.h>

#include <array>

namespace AuralinPlateforme {

// Avahi's callback, with its exact signature, into the resolution.
struct RelaisResolutionBonjour {
    static void resolu(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent evenement,
                       const char*, const char*, const char*, const char*, const AvahiAddress* adresse,
                       uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* moi) {
        auto& resolution = *static_cast<ResolutionBonjour*>(moi);
        if (evenement != AVAHI_RESOLVER_FOUND || !adresse || adresse->proto != AVAHI_PROTO_INET) {
            resolution.termine(std::nullopt);
            return;
        }
        std::array<char, AVAHI_ADDRESS_STR_MAX> texte{};
        if (!avahi_address_snprint(texte.data(), texte.size(), adresse)) {
            resolution.termine(std::nullopt);
            return;
        }
        // `texte` already holds a copy of the address, so `termine` can free the resolver that
        // lent `adresse`.
        resolution.termine(AdresseIPv4{texte.data(), port});
    }
};

ResolutionBonjour::ResolutionBonjour(PointBonjour point, Issue issue)
    : point_(std::move(point)), issue_(std::move(issue)), client_(ClientAvahi::partage()) {
    // Comes last, once the members are set, because the client may call back from within it.
    client_->inscris(*this);
}

ResolutionBonjour::~ResolutionBonjour() { client_->desinscris(*this); }

void ResolutionBonjour::connecte(AvahiClient* client) {
    // An empty `issue_` means the outcome was already given, so a daemon that comes back does not
    // start a second resolution.
    if (!issue_ || resolveur_) return;
    resolveur_ = avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, point_.nom.c_str(),
                                            point_.type.c_str(), point_.domaine.c_str(), AVAHI_PROTO_INET,
                                            static_cast<AvahiLookupFlags>(0), &RelaisResolutionBonjour::resolu, this);
    if (!resolveur_) termine(std::nullopt);
}

void ResolutionBonjour::deconnecte(const std::string&) { termine(std::nullopt); }

void ResolutionBonjour::quitte() {
    if (resolveur_) avahi_service_resolver_free(resolveur_);
    resolveur_ = nullptr;
}

void ResolutionBonjour::termine(std::optional<AdresseIPv4> adresse) {
    quitte();
    // `issue_` is emptied before the call, so a later event finds nothing left to call.
    if (auto issue = std::exchange(issue_, nullptr)) issue(std::move(adresse));
}

} // namespace AuralinPlateforme
