#pragma once
// The two rules every volume of a session follows: what is sent for a wanted value, and when a value read
// from the speaker counts as the one expected.

namespace AuralinAirPlay::RaopVolume {

// Above 0 dB: 0; below -30 dB: mute (-144); from -30 to 0 included: unchanged. Finite values only.
double borne(double decibels) noexcept;

// Within 0.2 dB, or both at the floor: a speaker at its lowest (-29.8 or less) has applied any value at or
// below -30, mute included.
bool concorde(double lu, double attendu) noexcept;

} // namespace AuralinAirPlay::RaopVolume
