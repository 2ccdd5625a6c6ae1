#pragma once
// Letter case of protocol words (header names, TXT keys, log keys, "true"): only the ASCII letters fold,
// whatever the process locale, so that a byte of a UTF-8 name is never changed.

#include <algorithm>
#include <string>
#include <string_view>

namespace Auralin {

constexpr char minusculeASCII(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string minusculesASCII(std::string_view texte) {
    std::string resultat(texte);
    std::ranges::transform(resultat, resultat.begin(), minusculeASCII);
    return resultat;
}

constexpr bool egauxSansCasseASCII(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, [](char x, char y) { return minusculeASCII(x) == minusculeASCII(y); });
}

} // namespace Auralin
