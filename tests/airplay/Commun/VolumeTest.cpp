/*
 * Checks the conversion between a level from 0 to 1 and decibels, in each direction, then there
 * and back. Audible levels lie on a straight line from -30 dB to 0 dB, and -144 stands apart for
 * level 0. Values that are not finite must raise an error, not be held to a bound.
 */
#include "airplay/Commun/Volume.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infini = std::numeric_limits<double>::infinity();

TEST(ConversionVolume, niveauxEtDecibels) {
    // Above 0 the result is 30 x level - 30: 0.5 gives -15, and 1e-9 gives just over -30, not
    // -144. Level 1.7 is held to 0 dB.
    const std::vector<std::pair<double, double>> versDecibels{{0, -144},  {-0.5, -144}, {1e-9, -30 + 3e-8},
                                                              {0.5, -15}, {1, 0},       {1.7, 0}};
    for (const auto& [niveau, decibels] : versDecibels)
        EXPECT_DOUBLE_EQ(ConversionVolume::decibels(niveau), decibels) << niveau;

    // The way back is 1 + decibels / 30, held between 0 and 1: -15 gives 0.5, -45 gives 0 and 6
    // gives 1.
    const std::vector<std::pair<double, double>> versNiveau{{-144, 0},  {-30, 0}, {-45, 0},
                                                            {-15, 0.5}, {0, 1},   {6, 1}};
    for (const auto& [decibels, niveau] : versNiveau)
        EXPECT_DOUBLE_EQ(ConversionVolume::niveau(decibels), niveau) << decibels;

    for (double niveau : {0.0, 0.01, 0.3, 0.77, 1.0})
        EXPECT_NEAR(ConversionVolume::niveau(ConversionVolume::decibels(niveau)), niveau, 1e-12);
}

TEST(ConversionVolume, lesValeursNonFiniesSontRefuseesAvecLeurTexte) {
    struct Cas {
        double (*conversion)(double);
        double valeur;
        ErreurAirPlay attendue;
    };
    // The kind of error tells the directions apart: etatInvalide for a level, messageIllisible for
    // decibels.
    const std::vector<Cas> cas{
        {ConversionVolume::decibels, nan, ErreurAirPlay::etatInvalide("volume non fini : nan")},
        {ConversionVolume::decibels, -infini, ErreurAirPlay::etatInvalide("volume non fini : -inf")},
        {ConversionVolume::niveau, infini, ErreurAirPlay::messageIllisible("volume annoncé non fini : inf")},
        {ConversionVolume::niveau, nan, ErreurAirPlay::messageIllisible("volume annoncé non fini : nan")},
    };
    for (const auto& c : cas) {
        try {
            c.conversion(c.valeur);
            ADD_FAILURE() << "pas d'erreur pour " << c.valeur;
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e, c.attendue);
        }
    }
}

} // namespace
