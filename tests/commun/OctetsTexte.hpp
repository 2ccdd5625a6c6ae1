#pragma once
// Bytes from a text and back, for tests that write protocol messages as text.

#include "airplay/Commun/Octets.hpp"

#include <string>
#include <string_view>

namespace AuralinTests {

inline AuralinAirPlay::Octets octets(std::string_view texte) {
    return AuralinAirPlay::Octets(texte.begin(), texte.end());
}

inline std::string texte(const AuralinAirPlay::Octets& octets) {
    return std::string(octets.begin(), octets.end());
}

} // namespace AuralinTests
