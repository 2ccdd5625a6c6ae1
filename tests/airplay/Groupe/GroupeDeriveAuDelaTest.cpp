// Telling a drift beyond the bound from a stall, one measure a second on virtual time: the input's arrival
// as the pump sees it, its greatest a run (100 ms) above its least.

#include "airplay/Groupe/GroupeDeriveAuDela.hpp"

#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

constexpr double borne = 0.001;

struct Cas {
    const char* nom;
    // The following's ratio, whose sign gives the way the input is taken to drift.
    double ecart;
    // The least arrival at second `s`, in seconds.
    std::function<double(int s)> basse;
    // The greatest: a run above the least unless said.
    std::function<double(int s)> haute = nullptr;
    // The measure at which the drift is told beyond the bound, counted from 0; none if never.
    std::optional<int> auDela = std::nullopt;
};

} // namespace

TEST(GroupeDeriveAuDela, UneDeriveAuDelaDeLaBorneSeDitDesMarchesOuDesArretsJamais) {
    const auto fixe = [](int) { return 0.1; };
    const Cas cas[] = {
        {"0,3 % plus vite", borne, [](int s) { return 0.003 * s; }, nullptr, 9},
        {"0,3 % plus lente", -borne, [](int s) { return -0.003 * s; }, nullptr, 9},
        {"0,12 % plus lente", -borne, [](int s) { return -0.0012 * s; }, nullptr, 9},
        {"0,09 % plus vite, dans la borne", borne, [](int s) { return 0.0009 * s; }},
        // A cycle of the sound server lost while the following reads at the bound the same way.
        {"une marche de 43 ms", -borne, [](int s) { return s < 12 ? 0 : -0.043; }},
        // Another program started and stopped again and again on PipeWire: a graph cycle later every 3 s.
        {"des marches de 43 ms toutes les 3 s", -borne, [](int s) { return -0.043 * (s / 3); }},
        // Input 300 ms late then in one burst: the least arrival of that second alone.
        {"un arrêt de 300 ms", -borne, [](int s) { return s == 12 ? -0.3 : 0; }, fixe},
        // Stalls longer each second, for twelve seconds.
        {"des arrêts toujours plus longs", -borne, [](int s) { return s < 5 ? 0 : -0.02 * (s - 4); }, fixe},
        {"0,3 % plus vite, lue plus lentement", -borne, [](int s) { return 0.003 * s; }},
        {"0,3 % plus vite, pas encore suivie", 0, [](int s) { return 0.003 * s; }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
        GroupeDeriveAuDela derive(borne);
        std::optional<int> dite;
        for (int s = 0; s < 17 && !dite; ++s) {
            temps.avance(1s);
            if (derive.mesure(c.basse(s), c.haute ? c.haute(s) : c.basse(s) + 0.1, c.ecart)) dite = s;
        }
        EXPECT_EQ(dite, c.auDela);
    }
}

TEST(GroupeDeriveAuDela, DitCeQueLEntreeAFaitAuDelaDeLaBorneEtRecommenceApresOubli) {
    AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::aucun);
    GroupeDeriveAuDela derive(borne);
    const auto mesures = [&](int n) {
        std::optional<GroupeDeriveAuDela::Ecart> ecart;
        for (int s = 0; s < n; ++s) {
            temps.avance(1s);
            ecart = derive.mesure(0.003 * s, 0.003 * s + 0.1, borne);
        }
        return ecart;
    };
    const auto ecart = mesures(10);
    ASSERT_TRUE(ecart);
    // Over the nine seconds kept: 27 ms of drift, of which the bound covers 9.
    EXPECT_NEAR(ecart->secondes, 0.018, 1e-9);
    EXPECT_EQ(ecart->duree, 9s);
    derive.oublie();
    EXPECT_FALSE(mesures(9));
}
