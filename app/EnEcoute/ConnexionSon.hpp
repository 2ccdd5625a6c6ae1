#pragma once
// A process connected to the sound server, as its owner's audio-process watch knows it: how the tracker learns
// that the player followed by its sound alone is running.

#include <compare>
#include <cstdint>
#include <string>

namespace Auralin {

struct ConnexionSon {
    // The followed app's identifier when the process is one of its programs, else the process's own identity.
    std::string bundle;
    // As the process declares it; 0 when it does not.
    std::int32_t pid = 0;

    friend auto operator<=>(const ConnexionSon&, const ConnexionSon&) = default;
};

} // namespace Auralin
