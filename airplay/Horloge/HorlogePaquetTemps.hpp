#pragma once
// One NTP-style time request or reply, 32 bytes on the wire: speakers ask for the sender's time with it
// and the reply carries when the request arrived and when the reply left.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Horloge/HorlogeNTP.hpp"

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <string>

namespace AuralinAirPlay {

struct HorlogePaquetTemps {
    static constexpr std::size_t taille = 32;
    static constexpr std::uint8_t typeReponse = 0xD3;
    // Where the emission time sits, so that it can be written as late as possible before the send.
    static constexpr std::size_t positionEmission = 24;

    std::uint8_t octet0 = 0;
    std::uint8_t type = 0;
    std::uint16_t sequence = 0;
    HorlogeNTP reference;
    HorlogeNTP reception;
    HorlogeNTP emission;

    // Reads the first 32 bytes, whatever the type byte says; throws messageIllisible when shorter.
    static HorlogePaquetTemps lecture(OctetsVue donnee);
    Octets encode() const;
    // "%02x %02x %04x" of the first three fields, the short form of logs.
    std::string entete() const;

    friend bool operator==(const HorlogePaquetTemps&, const HorlogePaquetTemps&) noexcept = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::HorlogePaquetTemps> {
    std::size_t operator()(const AuralinAirPlay::HorlogePaquetTemps& p) const noexcept {
        return Auralin::Hacheur()
            .ajoute(p.octet0)
            .ajoute(p.type)
            .ajoute(p.sequence)
            .ajoute(p.reference)
            .ajoute(p.reception)
            .ajoute(p.emission)
            .valeur();
    }
};
