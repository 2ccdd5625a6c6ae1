// The stop's guard on virtual time: a main thread that answers keeps its orderly stop however long it lasts,
// one held from the start or in the middle of the stop is taken over 5 s after it stopped answering, and a
// later signal neither pushes that back nor goes unhanded.

#include "app/shell/GardeArret.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/io_context.hpp>

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Auralin::Duree;
using Auralin::GardeArret;
using testing::ElementsAre;

namespace {

struct Secours {
    Duree a;
    std::string nom;
    Duree silence;
};

class GardeArretTest : public testing::Test {
protected:
    // Runs the guard for `duree`, signals coming at their instants, the main thread running what it is asked
    // every 100 ms until `retenuA` (never held without it). At `figeA`, right after the guard's turn, the
    // whole process stops for 10 s; on waking, the guard runs first.
    void deroule(Duree duree, std::optional<Duree> retenuA, const std::map<Duree, const char*>& signaux,
                 std::optional<Duree> figeA = std::nullopt) {
        GardeArret garde(temps_.executeur(), principal_.get_executor(),
                         {[this](const char* nom) { recus_.emplace_back(nom); },
                          [this](const char* nom, Duree silence) {
                              secours_.push_back({temps_.ecoule(), nom, silence});
                          }});
        for (Duree instant = 0s; instant <= duree; instant += 100ms) {
            if (const auto signal = signaux.find(instant); signal != signaux.end())
                garde.recu(signal->second);
            if (!retenuA || instant < *retenuA) {
                principal_.restart();
                principal_.poll();
            }
            temps_.avance(100ms);
            if (instant + 100ms == figeA) {
                temps_.saute(10s);
                temps_.avance(0s);
            }
        }
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    asio::io_context principal_;
    std::vector<std::string> recus_;
    std::vector<Secours> secours_;
};

} // namespace

TEST_F(GardeArretTest, unFilPrincipalQuiRepondGardeSonArretPropreEtChaqueSignal) {
    deroule(70s, std::nullopt, {{0s, "SIGTERM"}, {3s, "SIGINT"}, {61s, "SIGTERM"}});
    EXPECT_THAT(recus_, ElementsAre("SIGTERM", "SIGINT", "SIGTERM"));
    EXPECT_TRUE(secours_.empty());
}

TEST_F(GardeArretTest, unFilPrincipalRetenuDesLeSignalEstRelayeCinqSecondesApres) {
    // A second signal meanwhile does not push the end back.
    deroule(20s, 0s, {{0s, "SIGTERM"}, {3s, "SIGINT"}});
    EXPECT_TRUE(recus_.empty());
    ASSERT_EQ(secours_.size(), 1u);
    EXPECT_EQ(secours_[0].a, 5s);
    EXPECT_EQ(secours_[0].nom, "SIGTERM");
    EXPECT_EQ(secours_[0].silence, GardeArret::delaiSecours);
}

TEST_F(GardeArretTest, unFilPrincipalRetenuPendantLArretEstRelayeCinqSecondesApresSaDerniereReponse) {
    deroule(30s, 2500ms, {{0s, "SIGINT"}});
    EXPECT_THAT(recus_, ElementsAre("SIGINT"));
    ASSERT_EQ(secours_.size(), 1u);
    // Its last answer came at 2 s: the guard asks once a second.
    EXPECT_GE(secours_[0].a, 2500ms + GardeArret::delaiSecours);
    EXPECT_LE(secours_[0].a, 2500ms + GardeArret::delaiSecours + GardeArret::periodeReponse);
    EXPECT_EQ(secours_[0].nom, "SIGINT");
}

// The guard had just asked when the process stopped (a lid closed right after the logout's SIGTERM).
TEST_F(GardeArretTest, unProgrammeFigeToutEntierNEstPasPrisPourUnFilPrincipalRetenu) {
    deroule(30s, std::nullopt, {{0s, "SIGTERM"}}, 1s);
    EXPECT_THAT(recus_, ElementsAre("SIGTERM"));
    EXPECT_TRUE(secours_.empty());
}

TEST_F(GardeArretTest, sansSignalLaGardeNeDemandeRien) {
    deroule(60s, 0s, {});
    EXPECT_TRUE(secours_.empty());
    EXPECT_EQ(principal_.poll(), 0u);
}
