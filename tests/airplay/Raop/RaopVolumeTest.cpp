/*
 * Checks how RaopVolume::borne limits a wanted volume: above 0 it gives 0, from -30 to 0 it
 * changes nothing, and the lower values tried, from -30.01 down, give -144.
 */
#include "airplay/Raop/RaopVolume.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

TEST(RaopVolume, BorneAuxLimitesDUneEnceinte) {
    const struct {
        double voulu;
        double envoye;
    } cas[] = {{3, 0}, {0, 0}, {-29.95, -29.95}, {-30, -30}, {-30.01, -144}, {-45, -144}, {-144, -144}};
    for (const auto& c : cas)
        EXPECT_EQ(RaopVolume::borne(c.voulu), c.envoye) << c.voulu;
}

} // namespace
