#pragma once
// A player's playback state. A stopped player, or one that has not said, has none: wherever the state is
// optional, its absence means that.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Auralin {

enum class LectureEnEcoute : std::uint8_t { joue, enPause };

// "joue", "pause".
std::string_view valeurBrute(LectureEnEcoute lecture) noexcept;
std::optional<LectureEnEcoute> lectureDepuisValeurBrute(std::string_view texte) noexcept;

} // namespace Auralin

template <> struct nlohmann::adl_serializer<Auralin::LectureEnEcoute> {
    static void to_json(nlohmann::json& json, Auralin::LectureEnEcoute lecture);
    static Auralin::LectureEnEcoute from_json(const nlohmann::json& json);
};
