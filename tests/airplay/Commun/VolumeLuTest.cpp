// The volumes speakers report: the reading of a GET_PARAMETER answer and the rule that says a report is the
// volume expected.

#include "airplay/Commun/VolumeLu.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace AuralinAirPlay;
using AuralinTests::octets;

namespace {

TEST(VolumeLu, LitLaPremiereLigneDeVolumeLisible) {
    const struct {
        std::string corps;
        std::optional<double> attendu;
    } table[] = {
        {"volume: -20.000000\r\n", -20},
        {"  Volume : -7.5", -7.5},
        {"\u00a0VOLUME\t:\u3000-3\u2029", -3},
        {"foo: 1\r\nvolume: -3", -3},
        {"::volume:-12", -12},
        {"volume: +0x1p3", 8},
        // A value that does not read whole, or is not finite, is passed over for the next line.
        {"volume: inf\nvolume: nan\nvolume: abc\nvolume: -4 dB\nvolume: -5", -5},
        {"volume: -1e400", std::nullopt},
        {"volume:", std::nullopt},
        {"volume -20", std::nullopt},
        {"volume: --20", std::nullopt},
        {"", std::nullopt},
        {"volume: \xff-20", std::nullopt},
        {"volume: abc\r\nvolume: -30\r\n", -30},
        {"volume: -30\nvolume: -10", -30},
        {"Volume : 0x1p-1", 0.5},
        {"volume: +5", 5},
        {"volume: +-5", std::nullopt},
        // A decimal comma is no decimal point, whatever the process locale.
        {"volume: -20,5", std::nullopt},
        {"muet: 1\u2028volume:\u00A0-3.25\u00A0\u2029", -3.25},
        {"volume: 1\u2028volume: 2", 1},
        // A lone byte 0x85 is no UTF-8; U+0085 (NEL) breaks lines.
        {"\x85volume: -4\xC2\x85", std::nullopt},
        {"\xC2\x85volume: -4\xC2\x85", -4},
        {"volume\v: -2\f", std::nullopt},
    };
    for (const auto& cas : table)
        EXPECT_EQ(VolumeLu::depuisParametres(octets(cas.corps)), cas.attendu) << cas.corps;
}

TEST(VolumeLu, ConcordeAuDixiemeDeDecibelPresOuAuPlancher) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double attendu, lu;
        bool concorde;
    } table[] = {
        {-20, -20.15, true},  {-20, -20.25, false}, {-20, -19.8, true}, {-144, -30, true},
        {-144, -29.8, true},  {-144, -29, false},   {-35, -29.9, true}, {-30, -144, true},
        {-29.9, -144, false}, {nan, -20, false},    {-20, nan, false},
    };
    for (const auto& cas : table)
        EXPECT_EQ(VolumeLu::concorde(cas.attendu, cas.lu), cas.concorde) << cas.attendu << " / " << cas.lu;
}

} // namespace
