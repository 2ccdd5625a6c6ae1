// The AirPlay 1 target built from a discovered device: a receiver may serve AirPlay 1 on another port than
// the one of its AirPlay announcement, and the session must go where AirPlay 1 is served.

#include "airplay/Raop/RaopCible.hpp"
#include "tests/airplay/Decouverte/FabriqueAppareil.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

TEST(RaopCible, DepuisUnAppareilDecouvert) {
    auto appareil = Essais::appareilResolu();
    EXPECT_EQ(RaopCible(appareil), RaopCible("Salon", "192.168.1.20", 7001, -25.5))
        << "its announced port, never the default";

    appareil.portRaop = 5000;
    appareil.info.reset();
    EXPECT_EQ(RaopCible(appareil), RaopCible("Salon", "192.168.1.20", 5000))
        << "the AirPlay 1 announcement's port; no volume without device information";
}

} // namespace
