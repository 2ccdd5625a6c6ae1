/*
 * Builds a session's target from a discovered device by delegating to the constructor that takes
 * each field.
 */
#include "airplay/Raop/RaopCible.hpp"

#include "airplay/Decouverte/DecouverteAppareil.hpp"

namespace AuralinAirPlay {

RaopCible::RaopCible(const DecouverteAppareil& appareil)
    : RaopCible(appareil.nomService, appareil.adresseRaop().hote, appareil.adresseRaop().port,
                appareil.volumeInitialDecibels()) {}

} // namespace AuralinAirPlay
