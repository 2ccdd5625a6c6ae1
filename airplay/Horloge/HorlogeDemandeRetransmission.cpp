#include "airplay/Horloge/HorlogeDemandeRetransmission.hpp"

namespace AuralinAirPlay {

std::optional<HorlogeDemandeRetransmission> HorlogeDemandeRetransmission::lecture(OctetsVue donnee) noexcept {
    constexpr auto be = OrdreOctets::grosBoutiste;
    // The top bit of the type is the RTP marker, which some speakers set.
    if (donnee.size() < taille || (donnee[1] & 0x7F) != 0x55) return std::nullopt;
    return HorlogeDemandeRetransmission{
        .sequence = *lit<std::uint16_t>(donnee, 2, be),
        .premier = *lit<std::uint16_t>(donnee, 4, be),
        .nombre = *lit<std::uint16_t>(donnee, 6, be),
    };
}

} // namespace AuralinAirPlay
