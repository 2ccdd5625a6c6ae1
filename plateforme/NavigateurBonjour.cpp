/*
 * Follows the Bonjour services of one type in one domain and hands the whole set to recepteur_
 * when it differs from the last one sent. connecte starts an Avahi browser whose events reach
 * surService, which files each service in ensemble_ and opens a resolver for it; the resolver's
 * answers reach surResolution, which adds the port and TXT entries. Removals, resolutions and the
 * end of a browsing pass go through publieSiChange. deconnecte frees the browser and resolvers but
 * leaves ensemble_ and publie_ as they are, for the next connection to start from.
 */
#include "plateforme/NavigateurBonjour.hpp"

#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>


namespace AuralinPlateforme {

// The resolver of one service's port and TXT: it stays open and calls again whenever they change.
struct NavigateurBonjour::Resolveur {
    NavigateurBonjour* navigateur;
    PointBonjour point;
    AvahiServiceResolver* avahi = nullptr;

    ~Resolveur() {
        if (avahi) avahi_service_resolver_free(avahi);
    }
};

namespace {

EntreesTXT entrees(const AvahiStringList* liste) {
    EntreesTXT resultat;
    for (auto* element = const_cast<AvahiStringList*>(liste); element; element = avahi_string_list_get_next(element)) {
        char* cle = nullptr;
        char* valeur = nullptr;
        std::size_t taille = 0;
        if (avahi_string_list_get_pair(element, &cle, &valeur, &taille) < 0) continue;
        // The length is passed because a TXT value may hold zero bytes. A key without an equals
        // sign has a null value and becomes an empty string, just like a key with nothing after
        // the sign.
        resultat.emplace_back(cle, valeur ? std::string(valeur, taille) : std::string());
        avahi_free(cle);
        avahi_free(valeur);
    }
    return resultat;
}

} // namespace

// Avahi's callbacks, with their exact signatures, into the browser.
struct RelaisNavigateurBonjour {
    static void service(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocole,
                        AvahiBrowserEvent evenement, const char* nom, const char* type, const char* domaine,
                        AvahiLookupResultFlags, void* moi) {
        static_cast<NavigateurBonjour*>(moi)->surService(interface, protocole, evenement, nom, type, domaine);
    }
    static void txt(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent evenement, const char*,
                    const char*, const char*, const char*, const AvahiAddress*, uint16_t port, AvahiStringList* txt,
                    AvahiLookupResultFlags, void* moi) {
        auto* resolveur = static_cast<NavigateurBonjour::Resolveur*>(moi);
        // A failure (the record did not come in time) leaves the service out of the set until it does.
        if (evenement == AVAHI_RESOLVER_FOUND) resolveur->navigateur->surResolution(resolveur->point, port, txt);
    }
};

NavigateurBonjour::NavigateurBonjour(std::string type, std::string domaine, Recepteur recepteur)
    : type_(std::move(type)), domaine_(std::move(domaine)), recepteur_(std::move(recepteur)),
      client_(ClientAvahi::partage()) {
    // Done last, once the members that connecte uses are built.
    client_->inscris(*this);
}

NavigateurBonjour::~NavigateurBonjour() { client_->desinscris(*this); }

void NavigateurBonjour::connecte(AvahiClient* client) {
    if (navigateur_) return;
    // Skipped on the first connection, when ensemble_ is still new. On later ones recommence runs
    // before the new browser can send an event, and passeComplete follows when Avahi says it has
    // sent all it has for now.
    if (std::exchange(dejaConnecte_, true)) ensemble_.recommence();
    navigateur_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(),
                                            domaine_.c_str(), static_cast<AvahiLookupFlags>(0), &RelaisNavigateurBonjour::service,
                                            this);
    if (!navigateur_) {
        deconnecte(avahi_strerror(avahi_client_errno(client)));
        return;
    }
    // Cleared so that the same reason is told again if it comes back after a working connection.
    panne_.clear();
    recepteur_({EvenementBonjour::Pret{}});
}

// Can be called repeatedly: a reason equal to the last one told is not told again unless connecte
// succeeded in between.
void NavigateurBonjour::deconnecte(const std::string& raison) {
    libere();
    if (raison == panne_) return;
    panne_ = raison;
    recepteur_({EvenementBonjour::Panne{raison}});
}

void NavigateurBonjour::libere() {
    resolveurs_.clear();
    if (navigateur_) avahi_service_browser_free(navigateur_);
    // Null lets connecte open a new browser; left set, connecte would return at once.
    navigateur_ = nullptr;
}

void NavigateurBonjour::surService(int interface, int protocole, int evenement, const char* nom, const char* type,
                                   const char* domaine) {
    // The point is built inside the cases that need it, because Avahi gives no service name with
    // the other events.
    switch (static_cast<AvahiBrowserEvent>(evenement)) {
    case AVAHI_BROWSER_NEW: {
        PointBonjour point{nom, type, domaine};
        // The same service comes once per interface and protocol, so one card with IPv4 and IPv6
        // can give two events. Where ajoute answers false no further resolver is opened. Nothing
        // is published yet: that waits for surResolution.
        if (!ensemble_.ajoute(point, {interface, protocole})) return;
        // On the heap because Avahi keeps its address as the callback's argument. The temporary is
        // copied while avahi is still null, so its destructor frees nothing.
        auto resolveur = std::make_unique<Resolveur>(Resolveur{this, point});
        // Any interface and protocol: one resolver follows the TXT of every copy. No address is wanted here.
        resolveur->avahi = avahi_service_resolver_new(avahi_service_browser_get_client(navigateur_), AVAHI_IF_UNSPEC,
                                                      AVAHI_PROTO_UNSPEC, nom, type, domaine, AVAHI_PROTO_UNSPEC,
                                                      AVAHI_LOOKUP_NO_ADDRESS, &RelaisNavigateurBonjour::txt,
                                                      resolveur.get());
        if (resolveur->avahi) resolveurs_.push_back(std::move(resolveur));
        return;
    }
    case AVAHI_BROWSER_REMOVE: {
        const PointBonjour point{nom, type, domaine};
        // When retire answers false the resolver stays open. Otherwise erasing it below frees its
        // Avahi handle, which ends its callbacks.
        if (!ensemble_.retire(point, {interface, protocole})) return;
        std::erase_if(resolveurs_, [&](const auto& r) { return r->point == point; });
        publieSiChange();
        return;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW:
        ensemble_.passeComplete();
        publieSiChange();
        return;
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        return;
    case AVAHI_BROWSER_FAILURE:
        // The reason becomes a string before libere frees the browser it is read through.
        deconnecte(avahi_strerror(avahi_client_errno(avahi_service_browser_get_client(navigateur_))));
        return;
    }
}

void NavigateurBonjour::surResolution(const PointBonjour& point, std::uint16_t port, const void* txt) {
    ensemble_.resolu(point, port, entrees(static_cast<const AvahiStringList*>(txt)));
    publieSiChange();
}

void NavigateurBonjour::publieSiChange() {
    auto services = ensemble_.resultats();
    // publie_ is not reset by a disconnection, so finding the same services again afterwards sends
    // nothing.
    if (publie_ == services) return;
    // Copied before the set is moved out to the receiver, and before the call, so that publie_ is
    // already current while the receiver runs.
    publie_ = services;
    recepteur_({EvenementBonjour::Resultats{std::move(services)}});
}

} // namespace AuralinPlateforme
