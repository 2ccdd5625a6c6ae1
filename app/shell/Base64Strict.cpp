/*
 * Decodes four characters at a time into a 24-bit block, then writes out up to three bytes. The
 * first fault refuses the whole text; an empty text gives an empty result, not a refusal.
 */
#include "app/shell/Base64Strict.hpp"

namespace Auralin {

namespace {

int valeurBase64(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view texte) {
    if (texte.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> octets;
    octets.reserve(texte.size() / 4 * 3);
    for (std::size_t debut = 0; debut < texte.size(); debut += 4) {
        const std::string_view groupe = texte.substr(debut, 4);
        const bool dernier = debut + 4 == texte.size();
        // Padding is counted in the last group only. An "=" anywhere else, as in "TQ=A", reaches
        // `valeurBase64`, which gives -1 and refuses the text.
        const std::size_t remplissage = dernier ? (groupe[3] == '=') + (groupe[2] == '=' && groupe[3] == '=') : 0;
        std::uint32_t bloc = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int valeur = i < 4 - remplissage ? valeurBase64(groupe[i]) : 0;
            if (valeur < 0) return std::nullopt;
            bloc = bloc << 6 | static_cast<std::uint32_t>(valeur);
        }
        // Bits that padding leaves over belong to no byte: they must be zero.
        if ((remplissage == 1 && (bloc & 0xFF) != 0) || (remplissage == 2 && (bloc & 0xFFFF) != 0))
            return std::nullopt;
        octets.push_back(static_cast<std::uint8_t>(bloc >> 16));
        if (remplissage < 2) octets.push_back(static_cast<std::uint8_t>(bloc >> 8));
        if (remplissage < 1) octets.push_back(static_cast<std::uint8_t>(bloc));
    }
    return octets;
}

} // namespace Auralin
