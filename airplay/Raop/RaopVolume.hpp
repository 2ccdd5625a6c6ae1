#pragma once
// What a session sends for a wanted volume (whether a read-back agrees is VolumeLu's rule).

namespace AuralinAirPlay::RaopVolume {

// Above 0 dB: 0; below -30 dB: mute (-144); from -30 to 0 included: unchanged. Finite values only.
double borne(double decibels) noexcept;

} // namespace AuralinAirPlay::RaopVolume
