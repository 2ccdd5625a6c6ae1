/*
 * Binds the discovery actor's three operations to the network: a browser object per browse, plain
 * functions for the rest.
 */
#include "airplay/Decouverte/DecouverteServices.hpp"

#include "airplay/Decouverte/DecouverteResolution.hpp"

namespace AuralinAirPlay {

DecouverteServices DecouverteServices::reels() {
    return {
        .navigue = [](std::string type,
                      AuralinPlateforme::NavigateurBonjour::Recepteur recepteur) -> std::shared_ptr<void> {
            // Converting to shared_ptr<void> keeps the original deleter, so releasing the last
            // copy still runs the browser's destructor.
            return std::make_shared<AuralinPlateforme::NavigateurBonjour>(std::move(type), "local",
                                                                          std::move(recepteur));
        },
        .resous = &DecouverteResolution::resous,
        .litInfo = &DecouverteResolution::litInfo,
    };
}

} // namespace AuralinAirPlay
