#include "airplay/Commun/Utf8.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace AuralinAirPlay::Utf8 {

namespace {

// Calls `f` with each code point in order; false at the first ill-formed sequence.
template <typename F> bool pourChaquePoint(std::string_view texte, F f) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
    const auto longueur = static_cast<std::int64_t>(texte.size());
    for (std::int64_t i = 0; i < longueur;) {
        UChar32 c = 0;
        U8_NEXT(octets, i, longueur, c);
        if (c < 0) return false;
        f(c);
    }
    return true;
}

} // namespace

bool valide(std::string_view texte) noexcept {
    return pourChaquePoint(texte, [](UChar32) {});
}

std::optional<std::u16string> enUtf16(std::string_view texte) {
    std::u16string unites;
    const bool bienForme = pourChaquePoint(texte, [&](UChar32 c) {
        if (U_IS_BMP(c)) {
            unites.push_back(static_cast<char16_t>(c));
        } else {
            unites.push_back(static_cast<char16_t>(U16_LEAD(c)));
            unites.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    });
    if (!bienForme) return std::nullopt;
    return unites;
}

void ajoute(std::string& texte, char32_t point) {
    char tampon[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(tampon, n, point);
    texte.append(tampon, n);
}

std::string apercu(std::string_view texte, std::size_t octetsMax) {
    if (texte.size() <= octetsMax) return std::string(texte);
    // A character is at most four bytes: in text that is not UTF-8, stop looking for its start after three.
    std::size_t fin = octetsMax;
    for (int pas = 0; pas < 3 && fin > 0 && U8_IS_TRAIL(static_cast<std::uint8_t>(texte[fin])); ++pas)
        --fin;
    return std::string(texte.substr(0, fin)) + "…";
}

} // namespace AuralinAirPlay::Utf8
