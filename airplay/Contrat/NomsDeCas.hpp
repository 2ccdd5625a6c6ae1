#pragma once
// Enumerations whose raw values are their case names, listed in declaration order in one table.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

// The case named exactly `texte` (case-sensitive), or none. `nom` reads the name from a row of the table,
// for tables that keep more than the names.
template <typename Enumeration, typename Ligne, std::size_t N, typename Projection = std::identity>
std::optional<Enumeration> casNomme(const std::array<Ligne, N>& table, std::string_view texte,
                                    Projection nom = {}) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (std::string_view(std::invoke(nom, table[i])) == texte) return static_cast<Enumeration>(i);
    return std::nullopt;
}

// How many cases an enumeration has, given its last one: what its tables' sizes are checked against.
template <auto dernierCas>
inline constexpr std::size_t nombreDeCas = static_cast<std::size_t>(dernierCas) + 1;

} // namespace AuralinAirPlay
