#include "fondation/BoucleAuBesoin.hpp"
#include "fondation/Observation.hpp"
#include "fondation/RepriseUnique.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

struct ChampsSurveilles {
    RegistreObservation registre;
    Observable<bool> piece{registre, false};
    Observable<bool> capture{registre, false};
    // Not observed: its owner calls `reveille`.
    bool enAttente = false;
};

class BoucleAuBesoinTest : public ::testing::Test {
protected:
    // Looks every 500 ms at what the model holds; each look is noted at its instant.
    BoucleAuBesoin boucle() {
        return BoucleAuBesoin(
            temps.executeur(), 500ms, [this] { return modele.enAttente || modele.piece() || modele.capture(); },
            [this]() -> asio::awaitable<void> {
                pas.push_back(temps.ecoule());
                co_return;
            });
    }
    bool aucuneMinuterie() { return temps.executePrets() == Instant::max(); }

    AuralinTests::TempsVirtuel temps;
    ChampsSurveilles modele;
    std::vector<Duree> pas;
};

// At rest nothing is pending; a change wakes it onto the instants it would have looked at had it kept
// running, and it parks again at its first look with nothing to watch. Any field wakes a parked loop, also
// one that a read cut short by an unobserved field did not reach while it ran.
TEST_F(BoucleAuBesoinTest, auReposAucuneMinuterieEtChaqueChangementLaReveilleSurSaCadence) {
    auto surveillance = boucle();
    temps.avance(10s);
    EXPECT_TRUE(pas.empty());
    EXPECT_TRUE(aucuneMinuterie());
    EXPECT_FALSE(surveillance.tourne());

    temps.avance(200ms);
    modele.piece.regle(true);
    temps.avance(1s);
    EXPECT_EQ(pas, (std::vector<Duree>{10500ms, 11s}));
    modele.piece.regle(false);
    temps.avance(1s);
    EXPECT_EQ(pas.size(), 3u); // the look that finds nothing, at 11.5 s
    EXPECT_TRUE(aucuneMinuterie());

    modele.capture.regle(true);
    temps.avance(600ms);
    EXPECT_EQ(pas.back(), 12500ms);
    modele.capture.regle(false);
    temps.avance(1s);
    pas.clear();

    modele.enAttente = true;
    surveillance.reveille();
    temps.avance(1s);
    EXPECT_EQ(pas, (std::vector<Duree>{14s, 14500ms}));
    // Read while `enAttente` holds, the observation stops at it.
    modele.piece.regle(true);
    temps.avance(100ms);
    modele.piece.regle(false);
    modele.enAttente = false;
    temps.avance(1s);
    EXPECT_TRUE(aucuneMinuterie());
    EXPECT_FALSE(surveillance.tourne());
    modele.capture.regle(true);
    temps.avance(1s);
    EXPECT_EQ(pas.back(), 16500ms);
}

// A look that lasts puts the next one a whole period after its end; stopping ends a look under way at its
// next wait, and nothing wakes the loop again.
TEST_F(BoucleAuBesoinTest, unPasQuiDureDecaleLaCadenceEtLArretEstDefinitif) {
    auto porte = std::make_shared<RepriseUnique<bool>>();
    std::shared_ptr<RepriseUnique<bool>> aOuvrir = porte;
    BoucleAuBesoin surveillance(
        temps.executeur(), 1s, [this] { return modele.piece(); },
        [this, &porte]() -> asio::awaitable<void> {
            pas.push_back(temps.ecoule());
            if (const auto attente = std::exchange(porte, nullptr)) co_await attente->attends(false);
        });
    modele.piece.regle(true);
    temps.avance(1500ms);
    aOuvrir->reprend(true); // the look of 1 s ends at 1.5 s
    temps.avance(2100ms);
    EXPECT_EQ(pas, (std::vector<Duree>{1s, 2500ms, 3500ms}));

    surveillance.arrete();
    modele.piece.regle(false);
    modele.piece.regle(true);
    surveillance.reveille();
    temps.avance(5s);
    EXPECT_EQ(pas.size(), 3u);
    EXPECT_TRUE(aucuneMinuterie());
}

} // namespace
