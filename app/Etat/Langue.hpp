#pragma once
// The two languages the interface speaks. Raw values are the language codes "en" and "fr".

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

enum class Langue : std::uint8_t { anglais, francais };

inline constexpr std::array<Langue, 2> toutesLesLangues{Langue::anglais, Langue::francais};

std::string_view valeurBrute(Langue langue) noexcept;
// Exactly "en" or "fr", case-sensitive; anything else gives none.
std::optional<Langue> langueDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace Auralin
