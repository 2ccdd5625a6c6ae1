// The automatic choice among the apps that play: the last one to start wins, ties by candidate order.

#include "app/Etat/ChoixAutomatique.hpp"
#include "app/Etat/ReculReprise.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace Auralin {
namespace {

using namespace std::chrono_literals;

const auto spotify = SourceCapture::app(AppSuivie::spotify);
const auto musique = SourceCapture::app(AppSuivie::musique);
const auto podcasts = SourceCapture::app(AppSuivie::podcasts);

TEST(ChoixAutomatiqueTest, laDerniereACommencerGagneEtLesExAequoSuiventLOrdre) {
    const Instant t0{};
    std::unordered_map<SourceCapture, Instant> debuts;
    noteDepuis(debuts, {spotify, musique}, t0); // first seen in the same pass
    EXPECT_EQ(dernierAAvoirCommence({spotify, musique}, debuts, t0), spotify);

    noteDepuis(debuts, {spotify, musique, podcasts}, t0 + 2s);
    EXPECT_EQ(dernierAAvoirCommence({spotify, musique, podcasts}, debuts, t0 + 2s), podcasts);

    // Spotify stops and starts again: it gets a new start and wins over those that kept playing.
    noteDepuis(debuts, {musique, podcasts}, t0 + 3s);
    EXPECT_FALSE(debuts.contains(spotify));
    noteDepuis(debuts, {spotify, musique, podcasts}, t0 + 4s);
    EXPECT_EQ(debuts.at(musique), t0);
    EXPECT_EQ(dernierAAvoirCommence({spotify, musique, podcasts}, debuts, t0 + 4s), spotify);

    // A player not yet noted counts as starting now.
    EXPECT_EQ(dernierAAvoirCommence({musique, podcasts}, {{musique, t0}}, t0 + 5s), podcasts);
    EXPECT_EQ(dernierAAvoirCommence({}, debuts, t0), std::nullopt);
}

TEST(ChoixAutomatiqueTest, raisons) {
    EXPECT_EQ(raisonChoixAutomatique(1, std::nullopt), "automatique : la seule qui joue");
    EXPECT_EQ(raisonChoixAutomatique(1, spotify),
              "automatique : la seule qui joue, « com.spotify.client » se tait");
    EXPECT_EQ(raisonChoixAutomatique(2, spotify),
              "automatique : la dernière à avoir commencé parmi 2 qui jouent");
}

TEST(ReculRepriseTest, doubleDeQuinzeSecondesJusquACinqMinutes) {
    const std::pair<std::int64_t, Duree> cas[] = {{0, 15s},  {1, 15s},  {2, 30s},  {3, 60s},
                                                  {4, 120s}, {5, 240s}, {6, 300s}, {1'000'000'000, 300s}};
    for (const auto& [essais, recul] : cas)
        EXPECT_EQ(reculReprise(essais), recul) << essais;
}

} // namespace
} // namespace Auralin
