#pragma once
// What a D-Bus error from a player means for the now-playing package.

#include "app/EnEcoute/AppEnEcoute.hpp"
#include "app/EnEcoute/ErreurEnEcoute.hpp"

#include <cstdint>
#include <string_view>

namespace Auralin {

// No reply in time, no such player, access refused by the bus: the three answers that fail a read as a
// whole; any other error is the player's own.
enum class SensErreurMpris : std::uint8_t { delaiDepasse, sansProcessus, accesRefuse, autre };

SensErreurMpris sensErreurMpris(std::string_view nomErreur) noexcept;

// The error number an `appleEvent` error carries for a D-Bus error of the player's own (docs/linux.md).
std::int32_t codeErreurMpris(std::string_view nomErreur) noexcept;

// The code of a command that the player says it cannot do now (CanPause, CanPlay, CanGoNext false).
inline constexpr std::int32_t codeCommandeNonGeree = -1708;

// The strict reading, as commands want it.
ErreurEnEcoute erreurEnEcoute(AppEnEcoute app, std::string_view nomErreur) noexcept;

} // namespace Auralin
