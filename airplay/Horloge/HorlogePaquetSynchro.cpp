/*
 * Writes the sync packet field by field, with no padding between fields.
 */
#include "airplay/Horloge/HorlogePaquetSynchro.hpp"

namespace AuralinAirPlay {

Octets HorlogePaquetSynchro::encode() const {
    constexpr auto be = OrdreOctets::grosBoutiste;
    Octets sortie;
    // The fields take 1 + 1 + 2 + 4 + 8 + 4 = 20 bytes.
    sortie.reserve(taille);
    ajoute<std::uint8_t>(sortie, premier ? 0x90 : 0x80, be);
    ajoute<std::uint8_t>(sortie, 0xD4, be);
    ajoute<std::uint16_t>(sortie, 7, be);
    ajoute(sortie, rtpJoue, be);
    ajoute(sortie, ntp.brut, be);
    ajoute(sortie, rtpAEnvoyer, be);
    return sortie;
}

} // namespace AuralinAirPlay
