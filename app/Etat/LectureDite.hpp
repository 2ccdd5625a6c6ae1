#pragma once
// What a followed app says of its own playback. No value at all means it said nothing: it has not reported
// yet, the source is a bare process, or nothing follows the players.

#include <cstdint>

namespace Auralin {

enum class LectureDite : std::uint8_t {
    joue,
    pause,
    // It reported a state that is neither playing nor paused.
    arretee,
};

} // namespace Auralin
