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

TEST(RaopVolume, AccordDUneValeurRelue) {
    const struct {
        double lu;
        double attendu;
        bool accord;
    } cas[] = {
        {-20.2, -20, true},    {-19.8, -20, true},  {-20.3, -20, false}, {-24, -20, false},
        // A speaker at its floor has applied anything at or below -30, mute included.
        {-29.9, -144, true},  {-29.7, -144, false}, {-30, -144, true},    {-29.8, -30, true},
        {-29.8, -29.5, false}, {-144, -30, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(RaopVolume::concorde(c.lu, c.attendu), c.accord) << c.lu << " / " << c.attendu;
}

} // namespace
