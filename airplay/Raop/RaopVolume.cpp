/*
 * Bounds a wanted level asymmetrically: too loud is held at the maximum, too quiet drops to mute
 * instead of the minimum.
 */
#include "airplay/Raop/RaopVolume.hpp"

#include "airplay/Commun/Volume.hpp"

namespace AuralinAirPlay::RaopVolume {

double borne(double decibels) noexcept {
    if (decibels > ConversionVolume::maximum) return ConversionVolume::maximum;
    if (decibels < ConversionVolume::minimum) return ConversionVolume::muet;
    return decibels;
}

} // namespace AuralinAirPlay::RaopVolume
