#include "fondation/LimiteurJournal.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

struct Bilans {
    AuralinTests::TempsVirtuel& temps;
    std::vector<std::pair<Duree, std::int64_t>> vus;

    LimiteurJournal::Bilan rappel() {
        return [this](std::int64_t omis) { vus.emplace_back(temps.ecoule(), omis); };
    }
};

// The last burst of a flood is said at the end of its interval, not with a record that never comes; a record
// that comes first takes the count, and the closing line is then not written.
TEST(LimiteurJournal, ditLeCompteDUneSalveALaFinDeSonIntervalle) {
    AuralinTests::TempsVirtuel temps;
    Bilans bilans{temps, {}};
    LimiteurJournal limiteur(1s, temps.executeur(), bilans.rappel());

    EXPECT_EQ(limiteur.autorise(temps.maintenant()), 0);
    temps.avance(100ms);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiteur.autorise(temps.maintenant()), std::nullopt);
    temps.avance(1s);
    EXPECT_EQ(bilans.vus, (std::vector<std::pair<Duree, std::int64_t>>{{1s, 3}}));

    // Counted once only: the next record starts from zero.
    EXPECT_EQ(limiteur.autorise(temps.maintenant()), 0);
    temps.avance(500ms);
    EXPECT_EQ(limiteur.autorise(temps.maintenant()), std::nullopt);
    temps.avance(500ms);
    EXPECT_EQ(bilans.vus.size(), 2u);
    EXPECT_EQ(bilans.vus.back(), std::make_pair(Duree(2100ms), std::int64_t{1}));
}

TEST(LimiteurJournal, unRecordQuiVientAvantLaFinPrendLeCompte) {
    AuralinTests::TempsVirtuel temps;
    Bilans bilans{temps, {}};
    LimiteurJournal limiteur(1s, temps.executeur(), bilans.rappel());
    EXPECT_EQ(limiteur.autorise(temps.maintenant()), 0);
    EXPECT_EQ(limiteur.autorise(temps.maintenant()), std::nullopt);
    EXPECT_EQ(limiteur.autorise(temps.maintenant() + 1s), 1);
    temps.avance(5s);
    EXPECT_TRUE(bilans.vus.empty());
}

// The owner's session closes within the interval: the count is said then.
TEST(LimiteurJournal, ditLeCompteQuandIlDisparait) {
    AuralinTests::TempsVirtuel temps;
    Bilans bilans{temps, {}};
    {
        LimiteurJournal limiteur(1s, temps.executeur(), bilans.rappel());
        EXPECT_EQ(limiteur.autorise(temps.maintenant()), 0);
        temps.avance(200ms);
        EXPECT_EQ(limiteur.autorise(temps.maintenant()), std::nullopt);
        EXPECT_EQ(limiteur.autorise(temps.maintenant()), std::nullopt);
    }
    EXPECT_EQ(bilans.vus, (std::vector<std::pair<Duree, std::int64_t>>{{200ms, 2}}));
    temps.avance(2s);
    EXPECT_EQ(bilans.vus.size(), 1u);
}

} // namespace
