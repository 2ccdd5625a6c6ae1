// The AirPlay 2 target built from a discovered device: the AirPlay service's own address, whatever port
// its AirPlay 1 announcement gives.

#include "airplay/Session/SessionCible.hpp"
#include "tests/airplay/Decouverte/FabriqueAppareil.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

TEST(SessionCible, DepuisUnAppareilDecouvert) {
    auto appareil = Essais::appareilResolu();
    appareil.portRaop = 5000;
    EXPECT_EQ(SessionCible(appareil), SessionCible("Salon", "192.168.1.20", 7001, -25.5));

    appareil.info->volumeInitialDecibels.reset();
    EXPECT_EQ(SessionCible(appareil).volumeAnnonceDecibels, std::nullopt);
    appareil.info.reset();
    EXPECT_EQ(SessionCible(appareil).volumeAnnonceDecibels, std::nullopt);
}

} // namespace
