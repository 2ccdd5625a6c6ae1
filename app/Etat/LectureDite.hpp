#pragma once
// What a followed app says of its own playback. No value at all means it said nothing: it has not reported
// yet, the source is a bare process, or nothing follows the players.

#include <cstdint>
#include <string_view>

namespace Auralin {

enum class LectureDite : std::uint8_t {
    joue,
    pause,
    // It reported a state that is neither playing nor paused.
    arretee,
};

// "joue", "pause", "arretee".
constexpr std::string_view valeurBrute(LectureDite lecture) noexcept {
    switch (lecture) {
    case LectureDite::joue: return "joue";
    case LectureDite::pause: return "pause";
    case LectureDite::arretee: return "arretee";
    }
    return "";
}

} // namespace Auralin
