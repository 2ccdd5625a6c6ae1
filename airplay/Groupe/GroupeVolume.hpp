#pragma once
// The group's level and decibel conversions. Level to decibels is the library's own conversion; decibels to
// level never gives 0 for a value inside the speaker's range, so that a speaker at its lowest audible volume
// does not read as muted.

namespace AuralinAirPlay::GroupeVolume {

// The smallest level a decibel value from -30 dB up converts to.
inline constexpr double plancher = 1e-6;

// -144 for 0 or less, else -30 + 30 × min(level, 1). Not finite: etatInvalide("volume non fini : …").
double decibels(double niveau);

// 0 below -30 dB; from -30 dB up, (dB + 30) / 30 capped at 1 and raised to `plancher`.
// Not finite: messageIllisible("volume annoncé non fini : …").
double niveau(double decibels);

} // namespace AuralinAirPlay::GroupeVolume
