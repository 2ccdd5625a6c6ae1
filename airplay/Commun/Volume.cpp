/*
 * Converts between the 0 to 1 level and decibels on one straight line, and throws for values that
 * are not finite.
 */
#include "airplay/Commun/Volume.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <cmath>

namespace AuralinAirPlay::ConversionVolume {

namespace {
constexpr double etendue = maximum - minimum;
}

double decibels(double niveau) {
    if (!std::isfinite(niveau))
        throw ErreurAirPlay::etatInvalide("volume non fini : " + Auralin::texteDouble(niveau));
    // Level 0 jumps to -144, where the line below would give only -30.
    if (niveau <= 0) return muet;
    // 0.5 gives 0.5 * 30 - 30 = -15 dB.
    return std::min(niveau, 1.0) * etendue + minimum;
}

double niveau(double decibels) {
    if (!std::isfinite(decibels))
        throw ErreurAirPlay::messageIllisible("volume annoncé non fini : " + Auralin::texteDouble(decibels));
    if (decibels <= minimum) return 0;
    // -15 dB gives 15 / 30 = 0.5.
    return std::min((decibels - minimum) / etendue, 1.0);
}

} // namespace AuralinAirPlay::ConversionVolume
