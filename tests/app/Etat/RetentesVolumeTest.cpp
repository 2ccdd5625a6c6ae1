/*
 * Checks on a virtual clock that each speaker's hold ends ten seconds after its latest note, and
 * that destroying the object cancels the ends still pending.
 */
#include "app/Etat/RetentesVolume.hpp"

#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinAirPlay::IdentifiantEnceinte;

namespace {

struct Retentes : testing::Test {
    AuralinTests::TempsVirtuel temps{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::vector<std::pair<std::string, Duree>> fins;
    // Declared last, so it is destroyed before the clock and the list that its callback uses.
    std::optional<RetentesVolume> retentes{
        std::in_place, temps.executeur(),
        [this](const IdentifiantEnceinte& id) { fins.emplace_back(id.valeurBrute(), temps.ecoule()); }};
};

} // namespace

TEST_F(Retentes, LaFinVientDixSecondesApresLeDernierRefus) {
    retentes->note(IdentifiantEnceinte("A"));
    temps.avance(4s);
    retentes->note(IdentifiantEnceinte("B"));
    temps.avance(2s);
    retentes->note(IdentifiantEnceinte("A"));
    temps.avance(30s);
    // A is noted at 0 s and again at 6 s, so its end moves from 10 s to 16 s. B, noted at 4 s,
    // ends first at 14 s.
    EXPECT_EQ(fins, (std::vector<std::pair<std::string, Duree>>{{"B", 14s}, {"A", 16s}}));
}

TEST_F(Retentes, RienApresLaDestruction) {
    retentes->note(IdentifiantEnceinte("A"));
    temps.avance(5s);
    retentes.reset();
    temps.avance(30s);
    EXPECT_TRUE(fins.empty());
}
