/*
 * Trims, lower-cases and splits UTF-8 text by Unicode rules. sansBlancs and lignes walk it through
 * pointA and return views into the caller's text, which must outlive them.
 */
#include "airplay/Commun/TexteUnicode.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>

namespace AuralinAirPlay::TexteUnicode {

namespace {

// Line ends are not blanks here, so sansBlancs keeps them.
bool estBlanc(UChar32 c) { return c == u'\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

bool estFinDeLigne(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The code point at byte `i` (negative when the bytes there are not UTF-8) and where the next one starts.
UChar32 pointA(std::string_view texte, std::int32_t& i) {
    UChar32 c = 0;
    U8_NEXT(texte.data(), i, static_cast<std::int32_t>(texte.size()), c);
    return c;
}

} // namespace

std::string_view sansBlancs(std::string_view texte) {
    std::optional<std::int32_t> debut;
    std::int32_t fin = 0;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(texte.size());) {
        const std::int32_t ici = i;
        if (estBlanc(pointA(texte, i))) continue;
        if (!debut) debut = ici;
        // The end moves past each non-blank, so inner blanks stay: " a b " gives bytes 1 to 4, "a
        // b".
        fin = i;
    }
    if (!debut) return {};
    return texte.substr(static_cast<std::size_t>(*debut), static_cast<std::size_t>(fin - *debut));
}

std::string enMinuscules(std::string_view texte) {
    std::string sortie;
    // The root locale makes the result independent of the system's language, such as Turkish with
    // its dotless i.
    icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<std::int32_t>(texte.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(sortie);
    return sortie;
}

std::vector<std::string_view> lignes(std::string_view texte) {
    std::vector<std::string_view> resultat;
    std::size_t debut = 0;
    const auto coupe = [&](std::size_t fin, std::size_t suite) {
        // Empty lines are dropped, which also makes CR LF one break: in "a\r\nb" the cut at \n
        // finds nothing since \r.
        if (fin > debut) resultat.push_back(texte.substr(debut, fin - debut));
        debut = suite;
    };
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(texte.size());) {
        const auto ici = static_cast<std::size_t>(i);
        if (estFinDeLigne(pointA(texte, i))) coupe(ici, static_cast<std::size_t>(i));
    }
    // The last line may have no terminator, so the end of the text closes it.
    coupe(texte.size(), texte.size());
    return resultat;
}

} // namespace AuralinAirPlay::TexteUnicode
