#pragma once
// Bytes written as hexadecimal text, two digits a byte, most significant digit first.

#include <cstdint>
#include <span>
#include <string>

namespace Auralin {

enum class CasseHex : std::uint8_t { minuscules, majuscules };

// Appends the digits of `octets` to `texte`.
void ajouteHex(std::string& texte, std::span<const std::uint8_t> octets, CasseHex casse = CasseHex::minuscules);

inline std::string texteHex(std::span<const std::uint8_t> octets, CasseHex casse = CasseHex::minuscules) {
    std::string texte;
    ajouteHex(texte, octets, casse);
    return texte;
}

} // namespace Auralin
