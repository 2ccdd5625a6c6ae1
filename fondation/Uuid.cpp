/*
 * Draws sixteen random bytes, marks them as a version 4 UUID and writes them out as 36 characters
 * of upper-case hexadecimal in hyphenated groups.
 */
#include "fondation/Uuid.hpp"

#include "fondation/Aleatoire.hpp"
#include "fondation/Hexadecimal.hpp"

namespace Auralin {

Uuid Uuid::aleatoire() {
    std::array<std::uint8_t, 16> octets{};
    remplisAleatoire(octets);
    // Only the top half is replaced: a drawn 0xB7 becomes 0x47.
    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40); // version 4
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(octets);
}

std::string Uuid::texte() const {
    const std::span<const std::uint8_t> octets(octets_);
    std::string texte;
    texte.reserve(36);
    ajouteHex(texte, octets.first(4), CasseHex::majuscules);
    // Three groups of 2 bytes, between the first 4 and last 6.
    for (const std::size_t debut : {4, 6, 8}) {
        texte.push_back('-');
        ajouteHex(texte, octets.subspan(debut, 2), CasseHex::majuscules);
    }
    texte.push_back('-');
    ajouteHex(texte, octets.subspan(10), CasseHex::majuscules);
    return texte;
}

} // namespace Auralin
