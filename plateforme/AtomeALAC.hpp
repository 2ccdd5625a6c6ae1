#pragma once
// The "alac" atom that libavcodec reads and writes as the ALAC codec's extra data: a 4-byte big-endian size
// (36), the type "alac", 4 bytes of version and flags (0), then the 24-byte codec configuration.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace AuralinPlateforme::AtomeALAC {

inline constexpr std::size_t tailleConfiguration = 24;
inline constexpr std::size_t debutConfiguration = 12;
inline constexpr std::size_t taille = debutConfiguration + tailleConfiguration;

inline std::array<std::uint8_t, taille> enveloppe(std::span<const std::uint8_t, tailleConfiguration> configuration) noexcept {
    std::array<std::uint8_t, taille> atome{0, 0, 0, taille, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
    std::ranges::copy(configuration, atome.begin() + debutConfiguration);
    return atome;
}

} // namespace AuralinPlateforme::AtomeALAC
