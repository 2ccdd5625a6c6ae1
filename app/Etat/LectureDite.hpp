#pragma once
// What a followed app says of its own playback, as the now-playing tracker reports it. Where it is optional,
// none means the app has said nothing yet (or the source is a bare process, or there is no tracker).

#include <cstdint>
#include <string_view>

namespace Auralin {

enum class LectureDite : std::uint8_t {
    joue,
    pause,
    arretee, // the app has reported a state that is neither playing nor paused
};

// "joue", "pause", "arretee".
std::string_view valeurBrute(LectureDite lecture) noexcept;

} // namespace Auralin
