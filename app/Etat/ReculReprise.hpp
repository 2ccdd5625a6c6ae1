#pragma once
// How long a room waiting to be turned back on waits after a failed attempt before the next one: 15 s after
// the first, doubling with each further attempt up to 5 minutes, so that a speaker that stays away is not
// woken over and over.

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>

namespace Auralin {

// `essais`: the attempts already started. 15 s for 0 or 1, then 30, 60, 120, 240 and at most 300 s.
Duree reculReprise(std::int64_t essais) noexcept;

} // namespace Auralin
