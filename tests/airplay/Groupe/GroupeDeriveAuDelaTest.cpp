// Telling a drift beyond the bound from a stall, one measure a second on virtual time: the input's arrival
// as the pump sees it, its greatest a run (100 ms) above its least.

#include "airplay/Groupe/GroupeDeriveAuDela.hpp"

#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <array>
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

// Another program's stream started or ended again and again on PipeWire, 1.2 to 2.8 s apart: at each change
// of the graph's quantum the capture comes a graph cycle (43 ms) later, for good. In seconds from the first
// measure.
constexpr std::array instantsMarches{0.9, 2.1, 4.9, 6.5, 8.2, 10.05, 12.0, 13.3, 14.8};

// The least or the greatest arrival at second `s` after those steps, the greatest a run (100 ms) above the
// least before them. The least shows a step in the second it falls in; the greatest in the next, as the run
// before the step still stood in that second, unless the step came before the second's first run (in its
// first 100 ms). A second shows `prise` of each step it shows, the next second the rest: on a loaded machine
// the runs come unevenly, and a second's extreme after a step, taken over fewer runs than a whole second's,
// falls short.
double apresMarches(int s, bool haute, double prise) {
    double arrivee = haute ? 0.1 : 0;
    for (const double instant : instantsMarches) {
        auto seconde = static_cast<int>(instant);
        if (haute && instant - seconde >= 0.1) ++seconde;
        if (seconde <= s) arrivee -= seconde < s ? 0.043 : prise;
    }
    return arrivee;
}

// A graph's bursts: every third second's arrival 6 ms lower, the others 6 ms higher.
double rafale(int s) {
    return s % 3 == 0 ? -0.006 : 0.006;
}

} // namespace

TEST(GroupeDeriveAuDela, UneDeriveAuDelaDeLaBorneSeDitDesMarchesOuDesArretsJamais) {
    const auto fixe = [](int) { return 0.1; };
    const Cas cas[] = {
        {"0,3 % plus vite", borne, [](int s) { return 0.003 * s; }, nullptr, 9},
        {"0,3 % plus lente", -borne, [](int s) { return -0.003 * s; }, nullptr, 9},
        {"0,12 % plus lente", -borne, [](int s) { return -0.0012 * s; }, nullptr, 9},
        {"0,09 % plus vite, dans la borne", borne, [](int s) { return 0.0009 * s; }},
        // Every third second moves 22 ms: more than 20 ms from no pace at all, but 12 ms from the drift's.
        {"1 % plus lente, par rafales", -borne, [](int s) { return -0.01 * s + rafale(s); },
         [](int s) { return 0.1 - 0.01 * s + rafale(s + 1); }, 9},
        // A cycle of the sound server lost while the following reads at the bound the same way.
        {"une marche de 43 ms", -borne, [](int s) { return s < 12 ? 0 : -0.043; }},
        // Another program started and stopped again and again on PipeWire: a graph cycle later every 3 s.
        {"des marches de 43 ms toutes les 3 s", -borne, [](int s) { return -0.043 * (s / 3); }},
        {"des marches de 43 ms à 1,2 à 2,8 s d'écart", -borne,
         [](int s) { return apresMarches(s, false, 0.043); },
         [](int s) { return apresMarches(s, true, 0.043); }},
        {"les mêmes sur une machine chargée, 6 ms de chacune la seconde suivante", -borne,
         [](int s) { return apresMarches(s, false, 0.037); },
         [](int s) { return apresMarches(s, true, 0.037); }},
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
