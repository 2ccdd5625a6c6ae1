/*
 * Checks the 64-bit NTP time, whole seconds in the high half and 2^-32 fractions in the low one:
 * building it from Unix time, reading it back as numbers or text, and shifting and subtracting it.
 * The seconds field returns to zero in February 2036, so several cases straddle that point.
 */
#include "airplay/Horloge/HorlogeNTP.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

TEST(HorlogeNTP, DepuisLeTempsUnixYComprisApres2036) {
    struct Cas {
        std::int64_t secondes, nanos;
        std::uint64_t brut;
        double unix;
        const char* description;
    };
    // 1970 is second 2208988800 of the NTP era, so Unix second 2085978496 reaches 2^32 and is
    // stored as 0. Reading back still has to tell the eras apart: 0x83AA7E80 is 1970, but
    // 0x7830D580 is 2100.
    const Cas cas[] = {
        {0, 0, 0x83AA7E80'00000000, 0.0, "1970-01-01T00:00:00.000Z"},
        {1797181632, 345'000'000, 0xEEC94F40'5851EB85, 1797181632.345, "2026-12-13T17:07:12.345Z"},
        // The last second of the first era, then the first of the next one.
        {2085978495, 999'999'999, 0xFFFFFFFF'FFFFFFFB, 2085978495.999999999, "2036-02-07T06:28:16.000Z"},
        {2085978496, 500'000'000, 0x00000000'80000000, 2085978496.5, "2036-02-07T06:28:16.500Z"},
        {4102444800, 0, 0x7830D580'00000000, 4102444800.0, "2100-01-01T00:00:00.000Z"},
        // Nanoseconds out of range are carried into the seconds.
        {0, 1'500'000'000, 0x83AA7E81'80000000, 1.5, "1970-01-01T00:00:01.500Z"},
        {1, -500'000'000, 0x83AA7E80'80000000, 0.5, "1970-01-01T00:00:00.500Z"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.description);
        const HorlogeNTP t(c.secondes, c.nanos);
        EXPECT_EQ(t.brut, c.brut);
        EXPECT_DOUBLE_EQ(t.unixSecondes(), c.unix);
        EXPECT_EQ(t.description(), c.description);
    }
}

TEST(HorlogeNTP, ChampsEtTexteHexadecimal) {
    const HorlogeNTP t(0x00000001'80000000);
    EXPECT_EQ(t.secondes(), 1u);
    EXPECT_EQ(t.fraction(), 0x80000000u);
    EXPECT_EQ(t.hex(), "00000001.80000000");
    EXPECT_EQ(HorlogeNTP(0xDEADBEEF'0000000A).hex(), "deadbeef.0000000a");
}

TEST(HorlogeNTP, DecalageEtEcartSontInversesMemeAutourDe2036) {
    struct Cas {
        std::uint64_t depart;
        std::chrono::nanoseconds duree;
        std::uint64_t arrivee;
    };
    const Cas cas[] = {
        {0xFFFFFFFF'80000000, 1500ms, 0x00000001'00000000},
        {0x00000001'00000000, -1500ms, 0xFFFFFFFF'80000000},
        {0x00000000'80000000, -500ms, 0x00000000'00000000},
        {0x00000010'00000000, 0ns, 0x00000010'00000000},
        {0x00000010'00000000, 1s, 0x00000011'00000000},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.duree.count());
        EXPECT_EQ(HorlogeNTP(c.depart).decalee(c.duree).brut, c.arrivee);
        // The difference is taken modulo 2^64 and read as signed, so crossing the wrap still gives
        // 1.5 s or -1.5 s instead of some 136 years.
        EXPECT_EQ(HorlogeNTP(c.arrivee).ecart(HorlogeNTP(c.depart)), c.duree);
    }
}

TEST(HorlogeNTP, UnEcartNegatifEstDesSecondesPlancherPlusUneFractionPositive) {
    // -1 ns is not a whole number of 2^-32 s: the 32.32 form of it reads back as floor nanoseconds.
    const HorlogeNTP t(0x00000005'00000000);
    // -1 ns is about -4.29 units and is stored as -4, that is -0.93 ns, which the floor in `ecart`
    // brings back to -1 ns.
    EXPECT_EQ(t.decalee(-1ns).brut, 0x00000004'FFFFFFFCu);
    EXPECT_EQ(t.decalee(-1ns).ecart(t), -1ns);
    // A single unit is about 0.23 ns; truncation towards zero would give 0 here.
    EXPECT_EQ(HorlogeNTP(0).ecart(HorlogeNTP(1)), -1ns);
}

} // namespace
