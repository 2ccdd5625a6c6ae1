#pragma once
// The pieces of the now-playing line that depend only on plain values.

#include <optional>
#include <string>

namespace Auralin::Texte {

// A title or artist as the line shows it: unchanged, or, when `masque` is set, only its length as
// "‹12 car.›" (user-perceived characters), so that a screenshot or a shared screen keeps it private. An
// absent text stays absent.
std::optional<std::string> masque(const std::optional<std::string>& texte, bool masque);

} // namespace Auralin::Texte
