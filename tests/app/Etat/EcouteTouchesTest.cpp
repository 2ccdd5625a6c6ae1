/*
 * Exercises the key listener on a virtual clock, with the test itself playing the key source's
 * thread. The fixture starts a listener through a factory that keeps the callbacks meant for the
 * source, and each test calls those callbacks directly. What the listener reports goes through the
 * executor, so a test must advance the clock, even by 0s, before it reads the recorded presses,
 * reactivations and abandonments.
 */
#include "app/Etat/EcouteTouches.hpp"

#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::TempsVirtuel;

namespace {

// A key source driven by the test, standing for the source's thread.
struct SourceEssai final : SourceTouches {
    explicit SourceEssai(int& arrets) : arrets(arrets) {}
    void arrete() override { ++arrets; }
    // Refers to the fixture's counter, so the number of stops can still be read after the listener
    // has destroyed its source.
    int& arrets;
};

// The listener is a local of each test body, so it is destroyed before these members, which its
// callbacks reach through `this`.
struct Ecoute : testing::Test {
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};
    // Filled by the factory inside demarre(), so a test calls demarre() before using it.
    SourceTouches::Rappels source;
    int arrets = 0;
    std::vector<AppuiTouche> appuis;
    // One entry per reported disabling: false when the keys were taken again, true when the
    // listener gave up.
    std::vector<bool> reactivations;
    std::vector<RefusTouches> abandons;

    std::unique_ptr<EcouteTouches> demarre() {
        EcouteTouches::Rappels rappels;
        rappels.surAppui = [this](const AppuiTouche& appui) { appuis.push_back(appui); };
        rappels.surReactivation = [this](bool abandon) { reactivations.push_back(abandon); };
        rappels.surAbandon = [this](const RefusTouches& refus) { abandons.push_back(refus); };
        auto ouverte = EcouteTouches::demarre(
            temps.executeur(),
            [this](SourceTouches::Rappels rappels) {
                // This parameter hides the outer `rappels`: it holds what the source calls, while
                // the outer one holds what the listener calls.
                source = std::move(rappels);
                return std::variant<std::unique_ptr<SourceTouches>, RefusTouches>(
                    std::make_unique<SourceEssai>(arrets));
            },
            std::move(rappels));
        // A refusal here would make std::get throw std::bad_variant_access and fail the test at
        // once.
        return std::get<std::unique_ptr<EcouteTouches>>(std::move(ouverte));
    }

    void appuie(ToucheVolume touche, EvenementTouche::Sens sens = EvenementTouche::Sens::enfoncee) {
        source.surEvenement({touche, sens, false, false, false});
    }
};

} // namespace

TEST_F(Ecoute, UnAppuiPrisArriveSurLExecuteurPrincipal) {
    auto ecoute = demarre();
    ecoute->retiens(true);
    appuie(ToucheVolume::moins);
    EXPECT_TRUE(appuis.empty()); // posted, never called on the key thread
    temps.avance(0s);
    EXPECT_EQ(appuis, (std::vector{AppuiTouche{ToucheVolume::moins, false, false}}));
}

TEST_F(Ecoute, LaSourceNeRetientQueSousUnBattementFrais) {
    auto ecoute = demarre();
    EXPECT_FALSE(source.doitRetenir());
    ecoute->retiens(true);
    // The listener starts with a heartbeat of its own creation.
    EXPECT_TRUE(source.doitRetenir());
    // The limit is inclusive: a heartbeat aged exactly 1 s still counts, and one more nanosecond
    // makes it stale.
    temps.avance(1s);
    EXPECT_TRUE(source.doitRetenir());
    temps.avance(1ns);
    EXPECT_FALSE(source.doitRetenir());
    // Pressed while the heartbeat is stale. The fresh heartbeat on the next line comes before the
    // queue runs, yet the press stays lost: it is judged when it happens, not when it would be
    // delivered.
    appuie(ToucheVolume::plus);
    ecoute->bat(HorlogeContinue::now());
    EXPECT_TRUE(source.doitRetenir());
    temps.avance(0s);
    EXPECT_TRUE(appuis.empty());
}

TEST_F(Ecoute, CinqDesactivationsReprisesLaSixiemeAbandonne) {
    auto ecoute = demarre();
    for (int i = 0; i < 5; ++i) {
        // The five accepted disablings fall at 0, 1, 2, 3 and 4 s, and the refused sixth at 5 s.
        EXPECT_TRUE(source.surDesactivation()) << i;
        temps.avance(1s);
    }
    EXPECT_FALSE(source.surDesactivation());
    temps.avance(0s);
    EXPECT_EQ(reactivations, (std::vector{false, false, false, false, false, true}));
}

TEST_F(Ecoute, ApresLArretRienNArrivePlus) {
    auto ecoute = demarre();
    ecoute->retiens(true);
    ecoute->arrete();
    // A second stop is harmless and does not reach the source again, nor does the destruction
    // further down.
    ecoute->arrete();
    EXPECT_EQ(arrets, 1);
    EXPECT_FALSE(source.doitRetenir());
    EXPECT_FALSE(source.surDesactivation());
    source.surAbandon({RefusTouches::Cause::connexionPerdue, ""});
    temps.avance(0s);
    EXPECT_TRUE(reactivations.empty());
    EXPECT_TRUE(abandons.empty());
    ecoute.reset();
    EXPECT_EQ(arrets, 1);
}

// What the key thread posted just before the stop never reaches the state, which may already have made a new
// listener.
TEST_F(Ecoute, CeQuiAttendaitLArretNArrivePas) {
    auto ecoute = demarre();
    ecoute->retiens(true);
    appuie(ToucheVolume::plus);
    EXPECT_TRUE(source.surDesactivation());
    source.surAbandon({RefusTouches::Cause::connexionPerdue, ""});
    // Three reports are queued by now. Stopping must void them as well, not just refuse new ones.
    ecoute->arrete();
    temps.avance(0s);
    EXPECT_TRUE(appuis.empty());
    EXPECT_TRUE(reactivations.empty());
    EXPECT_TRUE(abandons.empty());
}

TEST_F(Ecoute, UnAbandonDeLaSourceArriveSurLExecuteurPrincipal) {
    auto ecoute = demarre();
    source.surAbandon({RefusTouches::Cause::touchesTenues, "XF86AudioMute"});
    temps.avance(0s);
    EXPECT_EQ(abandons, (std::vector{RefusTouches{RefusTouches::Cause::touchesTenues, "XF86AudioMute"}}));
}

TEST_F(Ecoute, UnRefusDeLaSourceEstRenduTelQuel) {
    const RefusTouches refus{RefusTouches::Cause::sessionSansX11, "session Wayland"};
    auto ouverte =
        EcouteTouches::demarre(temps.executeur(),
                               [&](SourceTouches::Rappels) {
                                   return std::variant<std::unique_ptr<SourceTouches>, RefusTouches>(refus);
                               },
                               {});
    ASSERT_TRUE(std::holds_alternative<RefusTouches>(ouverte));
    EXPECT_EQ(std::get<RefusTouches>(ouverte), refus);
}
