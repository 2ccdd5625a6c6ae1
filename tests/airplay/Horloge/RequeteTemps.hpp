#pragma once
// A speaker's time request as the tests send it: the first three fields, the emission time at byte 24,
// 0xEE in the bytes a reply must not echo, and any length.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Horloge/HorlogePaquetTemps.hpp"

#include <cstdint>

namespace AuralinAirPlay::Tests {

inline Octets requeteTemps(std::uint8_t octet0, std::uint8_t type, std::uint16_t sequence, std::uint64_t emission,
                           std::size_t taille = HorlogePaquetTemps::taille) {
    Octets r{octet0, type};
    ajoute(r, sequence, OrdreOctets::grosBoutiste);
    r.resize(24, 0xEE);
    ajoute(r, emission, OrdreOctets::grosBoutiste);
    r.resize(taille, 0xEE);
    return r;
}

} // namespace AuralinAirPlay::Tests
