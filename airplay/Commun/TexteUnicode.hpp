#pragma once
// Text rules that follow Unicode rather than ASCII, for texts people type and texts speakers answer:
// blanks, line breaks and lower case as ICU defines them. Bytes that are not UTF-8 are never blanks nor
// breaks, and are kept as they are.

#include <string>
#include <string_view>
#include <vector>

namespace AuralinAirPlay::TexteUnicode {

// Without the blanks at both ends: the tab and every space separator (U+0020, U+00A0, U+2000…U+200A,
// U+3000…); line breaks are not blanks.
std::string_view sansBlancs(std::string_view texte);

// Lower case by the root locale's rules.
std::string enMinuscules(std::string_view texte);

// The non-empty lines, cut at LF, VT, FF, CR, CR LF (one break), NEL, U+2028 and U+2029.
std::vector<std::string_view> lignes(std::string_view texte);

} // namespace AuralinAirPlay::TexteUnicode
