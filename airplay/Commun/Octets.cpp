#include "airplay/Commun/Octets.hpp"

namespace AuralinAirPlay {

namespace {

bool estBlanc(unsigned char c) {
    // The ASCII white space and the Unicode blanks that a pasted hex dump may carry.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int chiffreHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of a multi-byte UTF-8 white space at the start of `reste` (U+0085, U+00A0, U+1680, U+2000–U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000), or 0.
std::size_t blancUnicode(std::string_view reste) {
    auto octet = [&](std::size_t i) { return i < reste.size() ? static_cast<unsigned char>(reste[i]) : 0u; };
    if (octet(0) == 0xC2 && (octet(1) == 0x85 || octet(1) == 0xA0)) return 2;
    if (octet(0) == 0xE1 && octet(1) == 0x9A && octet(2) == 0x80) return 3;
    if (octet(0) == 0xE2 && octet(1) == 0x80 && (octet(2) <= 0x8A || octet(2) == 0xA8 || octet(2) == 0xA9 ||
                                                 octet(2) == 0xAF))
        return octet(2) >= 0x80 ? 3 : 0;
    if (octet(0) == 0xE2 && octet(1) == 0x81 && octet(2) == 0x9F) return 3;
    if (octet(0) == 0xE3 && octet(1) == 0x80 && octet(2) == 0x80) return 3;
    return 0;
}

} // namespace

std::optional<Octets> octetsDepuisHex(std::string_view texte) {
    std::string chiffres;
    chiffres.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size();) {
        if (estBlanc(static_cast<unsigned char>(texte[i]))) {
            ++i;
        } else if (auto n = blancUnicode(texte.substr(i))) {
            i += n;
        } else {
            chiffres.push_back(texte[i++]);
        }
    }
    if (chiffres.size() % 2 != 0) return std::nullopt;
    Octets resultat;
    resultat.reserve(chiffres.size() / 2);
    for (std::size_t i = 0; i < chiffres.size(); i += 2) {
        const int fort = chiffreHex(chiffres[i]);
        const int faible = chiffreHex(chiffres[i + 1]);
        if (fort < 0 || faible < 0) return std::nullopt;
        resultat.push_back(static_cast<std::uint8_t>(fort * 16 + faible));
    }
    return resultat;
}

std::string hexAbrege(OctetsVue donnee, std::size_t max) {
    static constexpr char chiffres[] = "0123456789abcdef";
    const std::size_t montres = std::min(max, donnee.size());
    std::string texte;
    texte.reserve(2 * montres + 24);
    for (std::size_t i = 0; i < montres; ++i) {
        texte.push_back(chiffres[donnee[i] >> 4]);
        texte.push_back(chiffres[donnee[i] & 0x0F]);
    }
    if (donnee.size() > max) texte += "…";
    texte += " (" + std::to_string(donnee.size()) + " octets)";
    return texte;
}

} // namespace AuralinAirPlay
