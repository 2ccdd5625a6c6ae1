// A loop thread's wake-ups: a burst at once, then one per interval while they keep coming, and the burst whole
// again after a quiet spell.

#include "plateforme/CadenceReveils.hpp"

#include <gtest/gtest.h>

using namespace AuralinPlateforme;
using namespace std::chrono_literals;

namespace {

TEST(CadenceReveils, UneRafalePuisUnReveilParIntervalleEtLaRafaleRevientAuCalme) {
    CadenceReveils cadence(3, 10ms);
    const auto debut = Auralin::Instant(100s);
    for (int reveil = 0; reveil < 3; ++reveil) {
        EXPECT_EQ(cadence.retenue(debut), 0ms) << reveil;
        cadence.reveil(debut);
    }
    EXPECT_EQ(cadence.retenue(debut), 10ms);
    EXPECT_EQ(cadence.retenue(debut + 4ms), 6ms);
    cadence.reveil(debut + 10ms);
    EXPECT_EQ(cadence.retenue(debut + 10ms), 10ms);
    cadence.reveil(debut + 20ms);

    const auto apresLeCalme = debut + 1s;
    for (int reveil = 0; reveil < 3; ++reveil) {
        EXPECT_EQ(cadence.retenue(apresLeCalme), 0ms) << reveil;
        cadence.reveil(apresLeCalme);
    }
    EXPECT_EQ(cadence.retenue(apresLeCalme), 10ms);
}

// A clock that stands still (a test's virtual time) never makes the hold-back grow beyond one interval.
TEST(CadenceReveils, LaRetenueNeDepassePasUnIntervalle) {
    CadenceReveils cadence(2, 20ms);
    const auto fige = Auralin::Instant(5s);
    for (int reveil = 0; reveil < 100; ++reveil)
        cadence.reveil(fige);
    EXPECT_EQ(cadence.retenue(fige), 20ms);
}

} // namespace
