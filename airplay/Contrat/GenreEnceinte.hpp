#pragma once
// The kind of a speaker. Raw values are the case names.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace AuralinAirPlay {

enum class GenreEnceinte : std::uint8_t { homePod, paireStereo, appleTV, autre };

std::string_view valeurBrute(GenreEnceinte genre) noexcept;
// Exact, case-sensitive.
std::optional<GenreEnceinte> genreDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace AuralinAirPlay

// Its raw value, as a string.
template <> struct nlohmann::adl_serializer<AuralinAirPlay::GenreEnceinte> {
    static void to_json(nlohmann::json& json, AuralinAirPlay::GenreEnceinte genre);
    static AuralinAirPlay::GenreEnceinte from_json(const nlohmann::json& json);
};
