/*
 * Writes each byte through two lookups in a sixteen-digit table, after whatever the text already
 * holds.
 */
#include "fondation/Hexadecimal.hpp"

namespace Auralin {

void ajouteHex(std::string& texte, std::span<const std::uint8_t> octets, CasseHex casse) {
    const char* chiffres = casse == CasseHex::majuscules ? "0123456789ABCDEF" : "0123456789abcdef";
    texte.reserve(texte.size() + 2 * octets.size());
    for (const std::uint8_t octet : octets) {
        // 0x3A gives index 3, then 10: "3a" in lowercase.
        texte.push_back(chiffres[octet >> 4]);
        texte.push_back(chiffres[octet & 0x0F]);
    }
}

} // namespace Auralin
