// The volume keys over a real X server (Xvfb), pressed with xdotool, beside another client standing for
// the desktop. Real time: the key thread and the X server run on their own.

#include "plateforme/ClavierX11.hpp"

#include "tests/commun/BureauX11.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace AuralinPlateforme;
using namespace std::chrono_literals;
using AuralinTests::BureauX11;
using AuralinTests::PairXvfb;
using Touche = ClavierX11::Touche;

namespace {

// Key codes of the volume keys in Xvfb's default keyboard.
constexpr std::uint8_t codeHausse = 123;
constexpr std::uint8_t codeBaisse = 122;
constexpr std::uint8_t codeMuet = 121;

constexpr auto patience = 10s;

// What the key thread reports, and whether the keys are wanted, shared with the test's thread.
struct Recepteur {
    std::mutex verrou;
    std::condition_variable change;
    std::vector<ClavierX11::Evenement> evenements;
    std::vector<ClavierX11::Refus> abandons;
    int questions = 0;
    int changements = 0;
    bool retenir = false;
    bool reprendre = true;

    ClavierX11::Rappels rappels() {
        ClavierX11::Rappels rappels;
        rappels.surEvenement = [this](const ClavierX11::Evenement& evenement) {
            note([&] { evenements.push_back(evenement); });
        };
        rappels.doitRetenir = [this] {
            bool voulu = false;
            note([&] {
                ++questions;
                voulu = retenir;
            });
            return voulu;
        };
        rappels.surChangementClavier = [this] {
            bool reprend = false;
            note([&] {
                ++changements;
                reprend = reprendre;
            });
            return reprend;
        };
        rappels.surAbandon = [this](const ClavierX11::Refus& refus) {
            note([&] { abandons.push_back(refus); });
        };
        return rappels;
    }

    template <typename Changement> void note(Changement changement) {
        std::lock_guard garde(verrou);
        changement();
        change.notify_all();
    }

    template <typename Condition> bool attends(Condition condition) {
        std::unique_lock garde(verrou);
        return change.wait_for(garde, patience, condition);
    }

    // Sets the wish and returns once the key thread has acted on it: it asks at every turn, and acts on
    // the answer before asking again.
    void veut(bool voulu) {
        int avant = 0;
        note([&] {
            retenir = voulu;
            avant = questions;
        });
        ASSERT_TRUE(attends([&] { return questions >= avant + 2; }));
    }

    std::size_t nombre() {
        std::lock_guard garde(verrou);
        return evenements.size();
    }
    ClavierX11::Evenement evenement(std::size_t i) {
        std::lock_guard garde(verrou);
        return evenements.at(i);
    }
};

struct ClavierX11Integration : testing::Test {
    PairXvfb xvfb;
    BureauX11 bureau{xvfb.affichage()};
    Recepteur recepteur;

    std::unique_ptr<ClavierX11> ouvre() {
        auto ouvert = ClavierX11::ouvre(recepteur.rappels());
        if (auto* refus = std::get_if<ClavierX11::Refus>(&ouvert)) ADD_FAILURE() << refus->detail;
        return std::get<std::unique_ptr<ClavierX11>>(std::move(ouvert));
    }
};

} // namespace

TEST_F(ClavierX11Integration, UneToucheArriveSeulementQuandElleEstVoulue) {
    auto clavier = ouvre();
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
    recepteur.veut(true);
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
    ASSERT_TRUE(recepteur.attends([&] { return recepteur.evenements.size() >= 2; }));
    const auto appui = recepteur.evenement(0);
    EXPECT_EQ(appui.touche, Touche::hausseVolume);
    EXPECT_FALSE(appui.relachee);
    EXPECT_FALSE(appui.repetition);
    EXPECT_FALSE(appui.maj || appui.alt);
    EXPECT_TRUE(recepteur.evenement(1).relachee);
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioMute"));
    ASSERT_TRUE(recepteur.attends([&] { return recepteur.evenements.size() >= 4; }));
    EXPECT_EQ(recepteur.evenement(2).touche, Touche::coupeSon);
    EXPECT_EQ(recepteur.nombre(), 4u);
}

TEST_F(ClavierX11Integration, MajAltEstPrisAltSeulResteAuBureau) {
    ASSERT_TRUE(bureau.prends(codeBaisse, XCB_MOD_MASK_1));
    auto clavier = ouvre();
    recepteur.veut(true);
    ASSERT_TRUE(xvfb.xdotool("key alt+XF86AudioLowerVolume"));
    EXPECT_EQ(bureau.appui(5s), codeBaisse);
    ASSERT_TRUE(xvfb.xdotool("key shift+alt+XF86AudioLowerVolume"));
    ASSERT_TRUE(recepteur.attends([&] { return !recepteur.evenements.empty(); }));
    const auto appui = recepteur.evenement(0);
    EXPECT_EQ(appui.touche, Touche::baisseVolume);
    EXPECT_TRUE(appui.maj && appui.alt);
    // Control, Super, Caps Lock and Num Lock are taken too.
    ASSERT_TRUE(xvfb.xdotool("key ctrl+super+XF86AudioLowerVolume"));
    ASSERT_TRUE(recepteur.attends([&] { return recepteur.evenements.size() >= 4; }));
    EXPECT_EQ(recepteur.evenement(2).touche, Touche::baisseVolume);
}

TEST_F(ClavierX11Integration, UneToucheTenueSeRepete) {
    auto clavier = ouvre();
    recepteur.veut(true);
    ASSERT_TRUE(xvfb.xdotool("keydown XF86AudioRaiseVolume sleep 1.5 keyup XF86AudioRaiseVolume"));
    ASSERT_TRUE(recepteur.attends(
        [&] { return !recepteur.evenements.empty() && recepteur.evenements.back().relachee; }));
    const auto nombre = recepteur.nombre();
    ASSERT_GE(nombre, 3u);
    EXPECT_FALSE(recepteur.evenement(0).repetition);
    for (std::size_t i = 1; i + 1 < nombre; ++i) {
        EXPECT_TRUE(recepteur.evenement(i).repetition) << i;
        EXPECT_FALSE(recepteur.evenement(i).relachee) << i;
    }
}

TEST_F(ClavierX11Integration, UnAutreClientQuiTientUneToucheFaitRefuser) {
    ASSERT_TRUE(bureau.prends(codeMuet, 0));
    auto ouvert = ClavierX11::ouvre(recepteur.rappels());
    ASSERT_TRUE(std::holds_alternative<ClavierX11::Refus>(ouvert));
    const auto refus = std::get<ClavierX11::Refus>(ouvert);
    EXPECT_EQ(refus.cause, ClavierX11::Refus::Cause::touchesTenues);
    EXPECT_EQ(refus.detail, "XF86AudioMute déjà pris par un autre programme");
    // Nothing of the attempt stays grabbed.
    EXPECT_TRUE(bureau.prends(codeHausse, XCB_MOD_MASK_SHIFT));
}

TEST_F(ClavierX11Integration, UnePriseParUnAutreClientApresLOuvertureFaitAbandonner) {
    auto clavier = ouvre();
    ASSERT_TRUE(bureau.prends(codeHausse, 0));
    recepteur.note([&] { recepteur.retenir = true; });
    ASSERT_TRUE(recepteur.attends([&] { return !recepteur.abandons.empty(); }));
    EXPECT_EQ(recepteur.abandons.at(0).cause, ClavierX11::Refus::Cause::touchesTenues);
    EXPECT_TRUE(bureau.prends(codeBaisse, 0));
}

TEST_F(ClavierX11Integration, LesTouchesSontRenduesQuandPlusVoulues) {
    auto clavier = ouvre();
    recepteur.veut(true);
    EXPECT_FALSE(bureau.prends(codeHausse, 0));
    recepteur.veut(false);
    EXPECT_TRUE(bureau.prends(codeHausse, 0));
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
    EXPECT_EQ(bureau.appui(5s), codeHausse);
    EXPECT_EQ(recepteur.nombre(), 0u);
}

TEST_F(ClavierX11Integration, UneConnexionPerdueFaitAbandonner) {
    auto clavier = ouvre();
    EXPECT_TRUE(ClavierX11::affichageJoignable());
    xvfb.arrete();
    ASSERT_TRUE(recepteur.attends([&] { return !recepteur.abandons.empty(); }));
    EXPECT_EQ(recepteur.abandons.at(0).cause, ClavierX11::Refus::Cause::connexionPerdue);
    // Whether the stopped display is reachable is not asked again here: a test running beside this one may
    // already have started its own Xvfb under the freed display number (ClavierX11Test covers a dead display).
}

TEST_F(ClavierX11Integration, UneToucheDeplaceeEstPriseLaOuElleEst) {
    constexpr std::uint8_t nouveauCode = 200;
    constexpr std::uint32_t lettreA = 0x61;
    auto clavier = ouvre();
    recepteur.veut(true);
    bureau.remappe(codeHausse, lettreA);
    bureau.remappe(nouveauCode, 0x1008FF13);
    ASSERT_TRUE(recepteur.attends([&] { return recepteur.changements >= 1; }));
    recepteur.veut(true);
    // The old key code is free again, the new one held.
    EXPECT_TRUE(bureau.prends(codeHausse, 0));
    EXPECT_FALSE(bureau.prends(nouveauCode, 0));
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
    ASSERT_TRUE(recepteur.attends([&] { return !recepteur.evenements.empty(); }));
    EXPECT_EQ(recepteur.evenement(0).touche, Touche::hausseVolume);
}

TEST_F(ClavierX11Integration, UneToucheDeplaceeLaisseeNEstPlusPrise) {
    constexpr std::uint8_t nouveauCode = 200;
    recepteur.reprendre = false;
    auto clavier = ouvre();
    recepteur.veut(true);
    bureau.remappe(nouveauCode, 0x1008FF12);
    ASSERT_TRUE(recepteur.attends([&] { return recepteur.changements >= 1; }));
    // The key thread released them before asking, and grabs nothing after the answer.
    EXPECT_TRUE(bureau.prends(codeMuet, 0));
    EXPECT_TRUE(bureau.prends(nouveauCode, 0));
}
