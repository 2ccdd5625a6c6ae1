#include "airplay/Raop/RaopTrameALAC.hpp"

namespace AuralinAirPlay::RaopTrameALAC {

bool nonCompressee(OctetsVue pcm, std::span<std::uint8_t> trame) noexcept {
    if (pcm.size() != tailleEntree || trame.size() < taille) return false;
    // Header bits: 001 (channel pair), 0000 (instance), 12 unused, no sample count, no shift, escape = 1;
    // 23 bits, so every input byte straddles two output bytes from here on.
    trame[0] = 0x20;
    trame[1] = 0x00;
    trame[2] = static_cast<std::uint8_t>(0x02 | pcm[0] >> 7);
    for (std::size_t k = 3; k < tailleEntree + 2; ++k)
        trame[k] = static_cast<std::uint8_t>(pcm[k - 3] << 1 | pcm[k - 2] >> 7);
    // The last input bit, then 111 (end element) and zero padding.
    trame[tailleEntree + 2] = static_cast<std::uint8_t>(pcm[tailleEntree - 1] << 1 | 0x01);
    trame[tailleEntree + 3] = 0xC0;
    return true;
}

std::optional<Octets> nonCompressee(OctetsVue pcm) {
    if (pcm.size() != tailleEntree) return std::nullopt;
    Octets trame(taille);
    nonCompressee(pcm, trame);
    return trame;
}

} // namespace AuralinAirPlay::RaopTrameALAC
