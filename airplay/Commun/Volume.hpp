#pragma once
// Volume levels (0 to 1, the unit of every interface) to the decibels that speakers take, and back.

namespace AuralinAirPlay::ConversionVolume {

// What speakers take as mute.
inline constexpr double muet = -144;
// The lowest audible level.
inline constexpr double minimum = -30;
// Full level.
inline constexpr double maximum = 0;

// Linear from just above `minimum` to `maximum` over (0, 1]; `muet` for 0 or less. A level that is not
// finite throws ErreurAirPlay::etatInvalide("volume non fini : " + the value).
double decibels(double niveau);

// The inverse, 0 at `minimum` or below (mute included), 1 at `maximum` or above. A value that is not finite
// comes from a speaker: ErreurAirPlay::messageIllisible("volume annoncé non fini : " + the value).
double niveau(double decibels);

} // namespace AuralinAirPlay::ConversionVolume
