/*
 * Converts between bytes and hexadecimal text: octetsDepuisHex parses strictly apart from white
 * space, and hexAbrege writes a bounded preview.
 */
#include "airplay/Commun/Octets.hpp"

#include "fondation/Hexadecimal.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace AuralinAirPlay {

namespace {

int chiffreHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// White space may even split a pair: "a F" gives the single byte 0xAF, 10 * 16 + 15 = 175. Empty
// or blank text gives an empty buffer, not none.
std::optional<Octets> octetsDepuisHex(std::string_view texte) {
    if (texte.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt; // beyond ICU's offsets
    std::string chiffres;
    chiffres.reserve(texte.size());
    // Every Unicode white space is dropped, wherever it stands; anything else must be a digit pair.
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto taille = static_cast<std::int32_t>(texte.size());
    for (std::int32_t i = 0; i < taille;) {
        const std::int32_t debut = i;
        UChar32 point = 0;
        U8_NEXT(octets, i, taille, point);
        // Malformed UTF-8 yields a negative code point; its bytes are kept, so that chiffreHex
        // rejects them below.
        if (point >= 0 && u_isUWhiteSpace(point)) continue;
        chiffres.append(texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(i - debut)));
    }
    // An odd count leaves a digit without its partner, and the loop below reads two at a time.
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
    // The min keeps first() within the view, which must hold at least as many bytes as it is asked
    // for.
    std::string texte = Auralin::texteHex(donnee.first(std::min(max, donnee.size())));
    if (donnee.size() > max) texte += "…";
    texte += " (" + std::to_string(donnee.size()) + " octets)";
    return texte;
}

} // namespace AuralinAirPlay
