/*
 * Both directions defer to ConversionVolume, and only the way back to a level adds a floor.
 */
#include "airplay/Groupe/GroupeVolume.hpp"

#include "airplay/Commun/Volume.hpp"

#include <algorithm>

namespace AuralinAirPlay::GroupeVolume {

double decibels(double niveau) { return ConversionVolume::decibels(niveau); }

double niveau(double decibels) {
    const double brut = ConversionVolume::niveau(decibels); // checks finiteness; 0 at -30 dB and below
    // At -30 dB, brut is 0 and the result 1e-6.
    return decibels < ConversionVolume::minimum ? 0 : std::max(brut, plancher);
}

} // namespace AuralinAirPlay::GroupeVolume
