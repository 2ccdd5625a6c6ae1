/*
 * Drives a fresh set of Bonjour services through copies that come and go, and checks what it
 * lists. A service enters resultats with its first resolution, not when ajoute reports it, and
 * leaves when retire takes its last copy. The result of ajoute tells whether the service needs
 * resolving, that of retire whether the service itself has gone. Around a browser restart,
 * recommence keeps the list as it stands and passeComplete drops what was not added again.
 */
#include "plateforme/EnsembleServices.hpp"

#include <gtest/gtest.h>

using namespace AuralinPlateforme;

namespace {

const PointBonjour salon{"Salon", "_airplay._tcp", "local"};
const PointBonjour cuisine{"Cuisine", "_airplay._tcp", "local"};
const EnsembleServices::Copie lo4{1, 0};
const EnsembleServices::Copie eth4{2, 0};
// Shares its first number with eth4, so the two copies differ only in the second: removing one
// must leave the other.
const EnsembleServices::Copie eth6{2, 1};

// Keeps the order of resultats, so comparing with a vector checks order as well as presence.
std::vector<std::string> noms(const EnsembleServices& ensemble) {
    std::vector<std::string> resultat;
    for (const auto& service : ensemble.resultats())
        resultat.push_back(service.point.nom);
    return resultat;
}

TEST(EnsembleServices, UnServiceNApparaitQuUneFoisResolu) {
    EnsembleServices ensemble;
    EXPECT_TRUE(ensemble.ajoute(salon, lo4));
    EXPECT_TRUE(ensemble.resultats().empty());
    ensemble.resolu(salon, 7000, {{"deviceid", "AA:BB"}, {"drapeau", ""}});
    ASSERT_EQ(ensemble.resultats().size(), 1U);
    EXPECT_EQ(ensemble.resultats()[0], (ServiceBonjour{salon, 7000, {{"deviceid", "AA:BB"}, {"drapeau", ""}}}));
    // A second resolution replaces the TXT entries whole: drapeau is gone, not merged with the new
    // ones.
    ensemble.resolu(salon, 7000, {{"deviceid", "AA:BB"}, {"model", "X"}});
    EXPECT_EQ(ensemble.resultats()[0].txt, (EntreesTXT{{"deviceid", "AA:BB"}, {"model", "X"}}));
    // A resolution for a service that has no copy is ignored.
    ensemble.resolu(cuisine, 7000, {{"a", "1"}});
    EXPECT_EQ(noms(ensemble), std::vector<std::string>{"Salon"});
}

TEST(EnsembleServices, LesCopiesFusionnent) {
    EnsembleServices ensemble;
    EXPECT_TRUE(ensemble.ajoute(salon, lo4));
    EXPECT_FALSE(ensemble.ajoute(salon, eth4));
    EXPECT_FALSE(ensemble.ajoute(salon, eth6));
    ensemble.resolu(salon, 7000, {});
    EXPECT_EQ(noms(ensemble), std::vector<std::string>{"Salon"});
    // Three copies stand here: removing eth4 leaves two, lo4 one, and only the removal of eth6
    // returns true.
    EXPECT_FALSE(ensemble.retire(salon, eth4));
    EXPECT_FALSE(ensemble.retire(salon, eth4)); // twice: nothing more
    EXPECT_FALSE(ensemble.retire(salon, lo4));
    EXPECT_EQ(noms(ensemble), std::vector<std::string>{"Salon"});
    EXPECT_TRUE(ensemble.retire(salon, eth6));
    EXPECT_TRUE(ensemble.resultats().empty());
    EXPECT_FALSE(ensemble.retire(salon, eth6));
    // Gone for good: a new copy is a new service whose TXT is resolved again.
    EXPECT_TRUE(ensemble.ajoute(salon, lo4));
    EXPECT_TRUE(ensemble.resultats().empty());
}

TEST(EnsembleServices, OrdreDePremiereApparition) {
    EnsembleServices ensemble;
    ensemble.ajoute(salon, lo4);
    ensemble.ajoute(cuisine, lo4);
    // Resolved in the opposite order to their arrival: the list follows the first ajoute, not the
    // first resolu.
    ensemble.resolu(cuisine, 7000, {});
    ensemble.resolu(salon, 7000, {});
    EXPECT_EQ(noms(ensemble), (std::vector<std::string>{"Salon", "Cuisine"}));
}

TEST(EnsembleServices, RedemarrageSansFausseDisparition) {
    EnsembleServices ensemble;
    ensemble.ajoute(salon, lo4);
    ensemble.ajoute(cuisine, lo4);
    ensemble.resolu(salon, 7000, {{"v", "1"}});
    ensemble.resolu(cuisine, 7000, {{"v", "1"}});

    ensemble.recommence();
    EXPECT_EQ(noms(ensemble), (std::vector<std::string>{"Salon", "Cuisine"}));
    // Seen again: its TXT is to be resolved again, the old one stands meanwhile.
    EXPECT_TRUE(ensemble.ajoute(salon, lo4));
    EXPECT_EQ(ensemble.resultats()[0].txt, (EntreesTXT{{"v", "1"}}));
    // A copy that the old browser reported is not the new one's to remove.
    EXPECT_FALSE(ensemble.retire(cuisine, lo4));
    // Since recommence only salon was added again, so the end of the pass removes cuisine.
    ensemble.passeComplete();
    EXPECT_EQ(noms(ensemble), std::vector<std::string>{"Salon"});
    ensemble.resolu(salon, 7000, {{"v", "2"}});
    EXPECT_EQ(ensemble.resultats()[0].txt, (EntreesTXT{{"v", "2"}}));
}

} // namespace
