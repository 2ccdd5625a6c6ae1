#pragma once
// A transport command sent to a player.

#include <cstdint>

namespace Auralin {

enum class CommandeAE : std::uint8_t { pause, lecture, suivant };

} // namespace Auralin
