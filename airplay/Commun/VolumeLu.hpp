#pragma once
// Volumes as speakers report them: the reading of a "text/parameters" answer, and when a reported volume
// counts as the one expected.

#include "airplay/Commun/Octets.hpp"

#include <optional>

namespace AuralinAirPlay::VolumeLu {

// The first line "volume: <number>" of a GET_PARAMETER answer (key trimmed of blanks, any case), whose
// number, trimmed, reads whole (sign, decimal or "0x" hexadecimal) and is finite; none otherwise, also for a
// body that is not UTF-8.
std::optional<double> depuisParametres(OctetsVue corps);

// Speakers round what they report: within 0.2 dB counts as the same volume, and every reading at the floor
// (−29.8 dB or below) counts as mute when mute (−30 dB or below) was expected. Never true for a non-number.
bool concorde(double attendu, double lu) noexcept;

} // namespace AuralinAirPlay::VolumeLu
