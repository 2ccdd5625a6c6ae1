/*
 * Builds a session target from a discovered device, outside the header so that a forward
 * declaration is enough there.
 */
#include "airplay/Session/SessionCible.hpp"

#include "airplay/Decouverte/DecouverteAppareil.hpp"

namespace AuralinAirPlay {

SessionCible::SessionCible(const DecouverteAppareil& appareil)
    : SessionCible(appareil.nomService, appareil.adresse.hote, appareil.adresse.port,
                   appareil.volumeInitialDecibels()) {}

} // namespace AuralinAirPlay
