#pragma once
// UTF-8 checks and writing, for texts that come from the network or go into byte formats.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace AuralinAirPlay::Utf8 {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valide(std::string_view texte) noexcept;

// The same text in UTF-16 code units; none when it is not well-formed UTF-8.
std::optional<std::u16string> enUtf16(std::string_view texte);

// Appends one Unicode scalar value (not a surrogate) as UTF-8.
void ajoute(std::string& texte, char32_t point);

// How much of a text from a peer a log line or an error text shows.
inline constexpr std::size_t longueurApercu = 160;

// At most `octetsMax` bytes of `texte`, cut before a character rather than inside one and ended with "…"
// when cut: a peer cannot make a log line or an error text as long as what it sent.
std::string apercu(std::string_view texte, std::size_t octetsMax = longueurApercu);

} // namespace AuralinAirPlay::Utf8
