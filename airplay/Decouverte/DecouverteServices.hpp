#pragma once
// What discovery needs of the platform: browsing one service type, resolving a service, reading a device's
// information. The actor takes them as values so that a test can script them and run on virtual time.

#include "airplay/Contrat/AdresseEnceinte.hpp"
#include "airplay/Decouverte/DecouverteLecture.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "plateforme/NavigateurBonjour.hpp"
#include "plateforme/ServiceBonjour.hpp"

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace AuralinAirPlay {

struct DecouverteServices {
    // Browses `type` in "local." until the returned handle goes; the receiver may run on any thread, also
    // before this returns.
    std::function<std::shared_ptr<void>(std::string type, AuralinPlateforme::NavigateurBonjour::Recepteur)>
        navigue;
    std::function<asio::awaitable<std::optional<AdresseEnceinte>>(AuralinPlateforme::PointBonjour,
                                                                  Auralin::Duree)>
        resous;
    std::function<asio::awaitable<DecouverteLecture>(AdresseEnceinte, std::string nom, Auralin::Duree)>
        litInfo;

    // Avahi and the RTSP client.
    static DecouverteServices reels();
};

} // namespace AuralinAirPlay
