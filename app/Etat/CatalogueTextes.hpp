#pragma once
// The interface texts' table of one language, carried inside the program: each English text (the key,
// typographic punctuation included) mapped to its wording in that language. Read once, never changed.

#include "app/Etat/Langue.hpp"

#include <string>
#include <unordered_map>

namespace Auralin {

// A table that cannot be read is empty, so that every text falls back to its English key.
const std::unordered_map<std::string, std::string>& catalogueTextes(Langue langue);

} // namespace Auralin
