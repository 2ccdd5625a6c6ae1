#pragma once
// What a device is within its speaker. Raw values are French phrases, not the case names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class GroupeRole : std::uint8_t {
    // Not part of a stereo pair: a single speaker, or any device of a speaker group.
    seule,
    // The first device of a stereo pair.
    chefDePaire,
    // Every further device of a stereo pair: it takes no volume orders.
    membreDePaire,
};

std::string_view valeurBrute(GroupeRole role) noexcept;
// Exactly one of the three raw values, or none.
std::optional<GroupeRole> roleDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace AuralinAirPlay

// Hashed as its raw value.
template <> struct std::hash<AuralinAirPlay::GroupeRole> {
    std::size_t operator()(AuralinAirPlay::GroupeRole role) const noexcept {
        return std::hash<std::string_view>{}(AuralinAirPlay::valeurBrute(role));
    }
};
