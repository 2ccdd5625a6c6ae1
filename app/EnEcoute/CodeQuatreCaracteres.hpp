#pragma once
// Four-character codes, as the readers and the tracker name the properties and states of a player ("pPlS",
// "kPSP"): four ASCII letters held big-endian in 32 bits.

#include <cstdint>

namespace Auralin {

consteval std::uint32_t codeQuatre(const char (&texte)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(texte[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(texte[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(texte[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(texte[3]));
}

} // namespace Auralin
