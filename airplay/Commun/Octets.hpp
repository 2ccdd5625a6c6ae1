#pragma once
// The library's byte buffer and the few operations every byte format is written and read with.
// Positions always count from the first byte of the view given, whatever it was cut from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace AuralinAirPlay {

using Octets = std::vector<std::uint8_t>;
using OctetsVue = std::span<const std::uint8_t>;

enum class OrdreOctets : std::uint8_t { grosBoutiste, petitBoutiste };

template <typename T>
concept EntierFixe = std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8;

// The integer whose first byte is at `position`, or none when it does not fit in the buffer.
template <EntierFixe T> std::optional<T> lit(OctetsVue donnee, std::ptrdiff_t position, OrdreOctets ordre) {
    if (position < 0 || static_cast<std::size_t>(position) > donnee.size() ||
        donnee.size() - static_cast<std::size_t>(position) < sizeof(T))
        return std::nullopt;
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t k = ordre == OrdreOctets::grosBoutiste ? sizeof(T) - 1 - i : i;
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(donnee[position + i]) << (8 * k)));
    }
    return static_cast<T>(bits);
}

// Overwrites sizeof(T) bytes from `position`; the caller guarantees they lie inside the buffer.
template <EntierFixe T> void ecrit(std::span<std::uint8_t> donnee, std::size_t position, T valeur, OrdreOctets ordre) {
    using U = std::make_unsigned_t<T>;
    const auto bits = static_cast<U>(valeur);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t k = ordre == OrdreOctets::grosBoutiste ? sizeof(T) - 1 - i : i;
        donnee[position + i] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
}

// Appends the sizeof(T) bytes of `valeur` in the given order.
template <EntierFixe T> void ajoute(Octets& donnee, T valeur, OrdreOctets ordre) {
    const std::size_t position = donnee.size();
    donnee.resize(position + sizeof(T));
    ecrit(donnee, position, valeur, ordre);
}

// The bytes that a hexadecimal text writes out (white space ignored), or none when it is not one.
std::optional<Octets> octetsDepuisHex(std::string_view texte);

// A short preview for log lines: the first `max` bytes in lower-case hex, "…" when cut, then the count.
std::string hexAbrege(OctetsVue donnee, std::size_t max = 32);

} // namespace AuralinAirPlay
