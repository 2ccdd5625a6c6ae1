/*
 * Converts the 32-byte time packet between its big-endian wire form and the struct, and prints its
 * head for logs. Decoding and encoding again keeps every field, but bytes 4 to 7 are skipped on
 * reading and written back as zero.
 */
#include "airplay/Horloge/HorlogePaquetTemps.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <fmt/format.h>

namespace AuralinAirPlay {

namespace {
constexpr auto be = OrdreOctets::grosBoutiste;
}

HorlogePaquetTemps HorlogePaquetTemps::lecture(OctetsVue donnee) {
    // This single check covers the unguarded dereferences below: the last field starts at 24 and
    // takes 8 bytes, ending exactly at 32.
    if (donnee.size() < taille)
        throw ErreurAirPlay::messageIllisible(fmt::format("paquet de temps de {} octets, {} attendus", donnee.size(),
                                                          taille));
    return {
        .octet0 = *lit<std::uint8_t>(donnee, 0, be),
        .type = *lit<std::uint8_t>(donnee, 1, be),
        .sequence = *lit<std::uint16_t>(donnee, 2, be),
        .reference = HorlogeNTP(*lit<std::uint64_t>(donnee, 8, be)),
        .reception = HorlogeNTP(*lit<std::uint64_t>(donnee, 16, be)),
        .emission = HorlogeNTP(*lit<std::uint64_t>(donnee, positionEmission, be)),
    };
}

Octets HorlogePaquetTemps::encode() const {
    Octets sortie;
    sortie.reserve(taille);
    ajoute(sortie, octet0, be);
    ajoute(sortie, type, be);
    ajoute(sortie, sequence, be);
    // Fills bytes 4 to 7, so that the three times land at 8, 16 and `positionEmission`.
    ajoute<std::uint32_t>(sortie, 0, be);
    ajoute(sortie, reference.brut, be);
    ajoute(sortie, reception.brut, be);
    ajoute(sortie, emission.brut, be);
    return sortie;
}

std::string HorlogePaquetTemps::entete() const { return fmt::format("{:02x} {:02x} {:04x}", octet0, type, sequence); }

} // namespace AuralinAirPlay
