// When a capture reads the server's streams: a stream that concerns it at each event, one reading at a time;
// any other stream's changes in one listing a second; on PipeWire, a stream seen without a sink (or sent back)
// watched for 2 s, at 10, 20, 40… ms, and many streams due at once read by one listing; on PulseAudio, none
// watched.

#include "plateforme/LecturesFlux.hpp"

#include <pulse/def.h>

#include <gtest/gtest.h>

#include <vector>

using namespace AuralinPlateforme;
using namespace std::chrono_literals;
using Auralin::Instant;

namespace {

const Instant debut{100s};
constexpr LecturesFlux::Etat sansSortie{PA_INVALID_INDEX, false};
constexpr LecturesFlux::Etat surLaSortie{5, false};

// Answers every reading as it falls due, with `etat`, up to `jusqua`: the instants `flux` was read at.
std::vector<Instant> lectures(LecturesFlux& plan, std::uint32_t flux, LecturesFlux::Etat etat,
                              Instant jusqua = debut + 10s) {
    std::vector<Instant> instants;
    while (const auto quand = plan.prochaine()) {
        if (*quand > jusqua) break;
        const auto dues = plan.dues(*quand);
        for (const auto lu : dues.flux) {
            if (lu == flux) instants.push_back(*quand);
            plan.lu(lu, *quand, etat);
        }
        if (dues.liste) {
            instants.push_back(*quand);
            plan.lu(flux, *quand, etat);
            plan.listeLue();
        }
    }
    return instants;
}

TEST(LecturesFlux, UnFluxQuiConcerneLaCaptureEstLuAChaqueEvenementUneLectureALaFois) {
    LecturesFlux plan;
    EXPECT_EQ(plan.demande(1, debut, true).flux, std::vector<std::uint32_t>{1});
    // Its events while the reading is on its way wait for its answer.
    EXPECT_TRUE(plan.demande(1, debut + 1ms, true).flux.empty());
    EXPECT_TRUE(plan.demande(1, debut + 2ms, true).flux.empty());
    EXPECT_FALSE(plan.prochaine());
    plan.lu(1, debut + 3ms, surLaSortie);
    EXPECT_EQ(plan.prochaine(), debut + 3ms);
    const auto dues = plan.dues(debut + 3ms);
    EXPECT_EQ(dues.flux, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(dues.liste);
    plan.lu(1, debut + 4ms, surLaSortie);
    EXPECT_FALSE(plan.prochaine());
}

TEST(LecturesFlux, LesChangementsDesAutresFluxSontLusParUneListeParSeconde) {
    LecturesFlux plan;
    EXPECT_TRUE(plan.demande(2, debut, false).liste);
    // Meanwhile and within the second: nothing more is asked, whatever the number of changes.
    for (std::uint32_t flux = 2; flux < 200; ++flux)
        EXPECT_FALSE(plan.demande(flux, debut + 10ms, false).liste);
    plan.listeLue();
    EXPECT_FALSE(plan.demande(3, debut + 500ms, false).liste);
    EXPECT_EQ(plan.prochaine(), debut + 1s);
    const auto dues = plan.dues(debut + 1s);
    EXPECT_TRUE(dues.liste);
    EXPECT_TRUE(dues.flux.empty());
    plan.listeLue();
    EXPECT_FALSE(plan.prochaine());
    // A change after a quiet second is listed at once.
    EXPECT_TRUE(plan.demande(2, debut + 3s, false).liste);
}

TEST(LecturesFlux, UnFluxSansSortieEstGuetteDeuxSecondesEtSesEvenementsPareilsNeLeRelancentPas) {
    LecturesFlux plan;
    plan.demande(7, debut, true);
    plan.lu(7, debut, sansSortie);
    const auto guet = lectures(plan, 7, sansSortie);
    ASSERT_EQ(guet.size(), 9u);
    EXPECT_EQ(guet[0], debut + 10ms);
    EXPECT_EQ(guet[1], debut + 20ms);
    EXPECT_EQ(guet[2], debut + 40ms);
    EXPECT_GE(guet.back(), debut + 2s);
    EXPECT_LE(guet.back(), debut + 3s);

    // Still without a sink, in the same state (a stream never linked whose properties change): its events are
    // listed, and it is not watched again.
    ASSERT_TRUE(plan.demande(7, debut + 5s, false).liste);
    plan.lu(7, debut + 5s, sansSortie);
    plan.listeLue();
    EXPECT_TRUE(lectures(plan, 7, sansSortie, debut + 20s).empty());

    // Starting to play before its link: watched again, until it shows a sink.
    ASSERT_TRUE(plan.demande(7, debut + 10s, false).liste);
    plan.lu(7, debut + 10s, {PA_INVALID_INDEX, true});
    plan.listeLue();
    EXPECT_EQ(lectures(plan, 7, surLaSortie, debut + 20s), std::vector<Instant>{debut + 10s + 10ms});
}

TEST(LecturesFlux, UnFluxRenvoyeEstGuetteToutLeTempsMemeSurUneSortie) {
    LecturesFlux plan;
    plan.guetteEntier(8, debut);
    const auto guet = lectures(plan, 8, surLaSortie);
    EXPECT_EQ(guet.size(), 9u);
    EXPECT_GE(guet.back(), debut + 2s);
}

TEST(LecturesFlux, DenombreuxFluxDusEnsembleSontLusParUneListe) {
    LecturesFlux plan;
    for (std::uint32_t flux = 10; flux < 20; ++flux) {
        plan.demande(flux, debut, true);
        plan.lu(flux, debut, sansSortie);
    }
    const auto dues = plan.dues(debut + 10ms);
    EXPECT_TRUE(dues.liste);
    EXPECT_TRUE(dues.flux.empty());
    // Until that listing answers, no other is asked.
    EXPECT_FALSE(plan.prochaine());
    // It ends without one of them (it left it out, or failed): that one goes on with its watch, no longer
    // counted as being read, and its next event is read at once.
    for (std::uint32_t flux = 10; flux < 19; ++flux)
        plan.lu(flux, debut + 11ms, sansSortie);
    plan.listeLue();
    EXPECT_EQ(plan.prochaine(), debut + 20ms);
    EXPECT_EQ(plan.demande(19, debut + 12ms, true).flux, std::vector<std::uint32_t>{19});
}

// A listing on its way when many streams fall due reads them, but it was asked before: a stream made since is
// not in its answer, and is read again once it ends.
TEST(LecturesFlux, DenombreuxFluxDusPendantUneListeSontLusParElleOuApresElle) {
    LecturesFlux plan;
    ASSERT_TRUE(plan.demande(1, debut, false).liste);
    for (std::uint32_t flux = 10; flux < 19; ++flux) {
        plan.demande(flux, debut + 1ms, true);
        plan.lu(flux, debut + 1ms, sansSortie);
    }
    const auto pendant = plan.dues(debut + 11ms);
    EXPECT_TRUE(pendant.flux.empty());
    EXPECT_FALSE(pendant.liste);
    EXPECT_FALSE(plan.prochaine());
    // Its answer: streams 10 to 13, which were there when it was asked.
    plan.lu(1, debut + 12ms, surLaSortie);
    for (std::uint32_t flux = 10; flux < 14; ++flux)
        plan.lu(flux, debut + 12ms, sansSortie);
    plan.listeLue();
    const auto apres = plan.dues(debut + 12ms);
    EXPECT_EQ(apres.flux, (std::vector<std::uint32_t>{14, 15, 16, 17, 18}));
    EXPECT_FALSE(apres.liste);
    for (const auto flux : apres.flux)
        plan.lu(flux, debut + 13ms, sansSortie);
    // All read, their watch goes on: the next reading on the grid of 10 ms past 20 ms.
    EXPECT_EQ(plan.prochaine(), debut + 30ms);
}

TEST(LecturesFlux, SurUnServeurQuiAnnonceChaqueDeplacementRienNEstGuette) {
    LecturesFlux plan;
    plan.annonceLesDeplacements(true);
    plan.demande(7, debut, true);
    plan.lu(7, debut, sansSortie);
    plan.guetteEntier(8, debut);
    EXPECT_FALSE(plan.prochaine());
}

TEST(LecturesFlux, UnFluxPartiNEstPlusLu) {
    LecturesFlux plan;
    plan.demande(7, debut, true);
    plan.lu(7, debut, sansSortie);
    plan.guetteEntier(8, debut);
    plan.oublie(7);
    plan.oublie(8);
    EXPECT_FALSE(plan.prochaine());
}

} // namespace
