#pragma once
// The first timestamp a stream joining a group accepts from the group: blocks before it belong to the time
// before the join. RTP timestamps wrap, so "before" is a negative signed 32-bit difference.

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

// True when no minimum is set or `horodatage` is at or after it; the first block that passes clears it.
inline bool franchitHorodatageMinimal(std::optional<std::uint32_t>& minimal, std::uint32_t horodatage) noexcept {
    if (!minimal) return true;
    if (static_cast<std::int32_t>(horodatage - *minimal) < 0) return false;
    minimal.reset();
    return true;
}

} // namespace AuralinAirPlay
