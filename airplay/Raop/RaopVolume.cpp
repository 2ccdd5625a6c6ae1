#include "airplay/Raop/RaopVolume.hpp"

#include "airplay/Commun/Volume.hpp"

#include <cmath>

namespace AuralinAirPlay::RaopVolume {

namespace {

constexpr double tolerance = 0.2;
// Written out rather than computed, so that a speaker announcing "-29.8" is at the floor.
constexpr double plancher = -29.8;

} // namespace

double borne(double decibels) noexcept {
    if (decibels > ConversionVolume::maximum) return ConversionVolume::maximum;
    if (decibels < ConversionVolume::minimum) return ConversionVolume::muet;
    return decibels;
}

bool concorde(double lu, double attendu) noexcept {
    if (std::abs(lu - attendu) <= tolerance) return true;
    return lu <= plancher && attendu <= ConversionVolume::minimum;
}

} // namespace AuralinAirPlay::RaopVolume
