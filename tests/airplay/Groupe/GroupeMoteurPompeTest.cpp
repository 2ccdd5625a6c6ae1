#include "tests/airplay/Groupe/MoteurFactice.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

struct Pompe : MoteurFactice {
    std::shared_ptr<SortieFactice> salon = sortie("G");

    Pompe() {
        allume("salon", {salon});
        lanceCommande(moteur->demarre(FormatEntree{.frequence = 44100, .canaux = 2}));
    }
    ~Pompe() { lanceCommande(moteur->arrete()); }

    void ecrit(std::int64_t images) {
        const std::vector<float> entree(static_cast<std::size_t>(images) * 2, 0.25f);
        tampon->ecrit(entree.data(), images);
    }
    GroupeCompteursPompe compteurs() { return lanceAppel(moteur->compteursPompe())->valeur(); }
};

void attendConsecutifs(const std::vector<std::uint32_t>& blocs) {
    for (std::size_t i = 1; i < blocs.size(); ++i)
        ASSERT_EQ(blocs[i] - blocs[i - 1], 352U) << i;
}

TEST(GroupeMoteurPompe, SansEntreeAttendPuisComblePasDeSilence) {
    Pompe banc;
    banc.temps.avance(249ms);
    EXPECT_TRUE(banc.salon->blocs.empty());
    banc.temps.avance(1s);
    const auto c = banc.compteurs();
    EXPECT_GT(c.blocsDeSilence, 100);
    EXPECT_EQ(c.imagesDeSilence, c.blocsDeSilence * 352);
    EXPECT_EQ(c.blocsEnRetard, c.blocsDeSilence); // silence stands in only for blocks already 60 ms overdue
    EXPECT_EQ(c.imagesLues, 0);
    EXPECT_EQ(static_cast<std::int64_t>(banc.salon->blocs.size()), c.blocsDeSilence);
    attendConsecutifs(banc.salon->blocs);
}

TEST(GroupeMoteurPompe, PremierAudioTardifPuisPauseEtReprise) {
    Pompe banc;
    banc.temps.avance(100ms);
    banc.ecrit(352 * 10);
    banc.temps.avance(4ms); // the next check sets the timeline: the frames written stay and are sent
    banc.temps.avance(200ms);
    auto c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, 352 * 10);
    EXPECT_GT(c.blocsDeSilence, 0); // once the input ran out
    EXPECT_EQ(static_cast<std::int64_t>(banc.salon->blocs.size()), 10 + c.blocsDeSilence);
    attendConsecutifs(banc.salon->blocs);

    banc.lanceCommande(banc.moteur->pause());
    const auto avantPause = banc.compteurs();
    const auto blocsAvantPause = banc.salon->blocs.size();
    banc.ecrit(352 * 10); // thrown away while paused
    banc.temps.avance(1s);
    c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, avantPause.imagesLues);
    EXPECT_EQ(c.blocsDeSilence, avantPause.blocsDeSilence);
    EXPECT_EQ(banc.salon->blocs.size(), blocsAvantPause);

    // The resume drops what is unread and starts the timeline again; input written after it is sent.
    banc.lanceCommande(banc.moteur->reprend());
    banc.temps.avance(4ms);
    banc.ecrit(352 * 3);
    banc.temps.avance(30ms);
    c = banc.compteurs();
    EXPECT_EQ(c.imagesLues, 352 * 13);
    EXPECT_EQ(c.recalages, 0);
}

TEST(GroupeMoteurPompe, ArreteFigeLesCompteurs) {
    Pompe banc;
    banc.ecrit(352 * 4);
    banc.temps.avance(100ms);
    banc.lanceCommande(banc.moteur->arrete());
    const auto c = banc.compteurs();
    EXPECT_FALSE(banc.lanceAppel(banc.moteur->pompeEnMarche())->valeur());
    EXPECT_EQ(c.blocsRemis, 4);
    EXPECT_EQ(c.depuisDemarre, 100ms);
    EXPECT_EQ(c.producteurs, 1);
}

} // namespace

namespace {

// A quarter of a second unread at 44100 Hz is the most the pump keeps; beyond it, only the newest block stays.
TEST(GroupeMoteurPompe, RetardCoupeAuQuartDeSeconde) {
    for (const auto& [ecrites, sautees] : {std::pair{11025, 0}, std::pair{11026, 10674}}) {
        SCOPED_TRACE(ecrites);
        Pompe banc;
        banc.ecrit(ecrites);
        banc.temps.avance(2ms);
        EXPECT_EQ(banc.compteurs().imagesSautees, sautees);
    }
}

} // namespace
