#pragma once
// Enumerations whose raw values are their case names, listed in declaration order in one table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

// The case named exactly `texte` (case-sensitive), or none.
template <typename Enumeration, std::size_t N>
std::optional<Enumeration> casNomme(const std::array<std::string_view, N>& noms,
                                    std::string_view texte) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (noms[i] == texte) return static_cast<Enumeration>(i);
    return std::nullopt;
}

} // namespace AuralinAirPlay
