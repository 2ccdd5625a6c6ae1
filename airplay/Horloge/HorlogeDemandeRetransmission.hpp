#pragma once
// A speaker's request to send again `nombre` audio packets from sequence number `premier`, wrapping
// modulo 65536. On the wire: one byte not examined, a type whose low 7 bits are 0x55, then `sequence`,
// `premier` and `nombre`, big-endian.

#include "airplay/Commun/Octets.hpp"

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

struct HorlogeDemandeRetransmission {
    static constexpr std::size_t taille = 8;

    std::uint16_t sequence = 0;
    std::uint16_t premier = 0;
    std::uint16_t nombre = 0;

    // The request in a datagram, or none when it is shorter than 8 bytes or of another type.
    static std::optional<HorlogeDemandeRetransmission> lecture(OctetsVue donnee) noexcept;

    bool contient(std::uint16_t numero) const noexcept {
        return static_cast<std::uint16_t>(numero - premier) < nombre;
    }

    friend bool operator==(const HorlogeDemandeRetransmission&, const HorlogeDemandeRetransmission&) noexcept =
        default;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::HorlogeDemandeRetransmission> {
    std::size_t operator()(const AuralinAirPlay::HorlogeDemandeRetransmission& d) const noexcept {
        return Auralin::Hacheur().ajoute(d.sequence).ajoute(d.premier).ajoute(d.nombre).valeur();
    }
};
