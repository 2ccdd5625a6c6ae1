#pragma once
// One sync packet: which RTP timestamp plays at which NTP time, and which one is being sent meanwhile.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Horloge/HorlogeNTP.hpp"

#include "fondation/Hachage.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct HorlogePaquetSynchro {
    static constexpr std::size_t taille = 20;

    bool premier = false;
    std::uint32_t rtpJoue = 0;
    HorlogeNTP ntp;
    std::uint32_t rtpAEnvoyer = 0;

    // 0x90 (first of a stream) or 0x80, 0xD4, 7, then the three times, all big-endian.
    Octets encode() const;

    friend bool operator==(const HorlogePaquetSynchro&, const HorlogePaquetSynchro&) noexcept = default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::HorlogePaquetSynchro> {
    std::size_t operator()(const AuralinAirPlay::HorlogePaquetSynchro& p) const noexcept {
        return Auralin::Hacheur().ajoute(p.premier).ajoute(p.rtpJoue).ajoute(p.ntp).ajoute(p.rtpAEnvoyer).valeur();
    }
};
