#pragma once
// Counting text the way people read it: one character per user-perceived character (an extended grapheme
// cluster), so that "é" written as e + combining accent, or a flag, counts as one.

#include <cstddef>
#include <string_view>

namespace Auralin {

std::size_t nombreDeCaracteres(std::string_view texte);

// The longest start of `texte` that holds at most `n` characters (the whole text when it has fewer).
std::string_view premiersCaracteres(std::string_view texte, std::size_t n);

} // namespace Auralin
