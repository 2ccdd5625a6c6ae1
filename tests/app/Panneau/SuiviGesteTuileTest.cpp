/*
 * Replays presses on a tile through SuiviGesteTuile and checks whether each ends as a tap, a
 * volume drag or nothing, then checks the functions that turn a tile's state into an action or a
 * level. A press is a series of change() calls, each giving the total offset from where the press
 * began. Once that offset reaches 4 points the tracker settles what the press is and keeps to it
 * until the end. geste() shows the gesture in progress, while fin() tells whether it was a tap and
 * clears the tracker.
 */
#include "app/Panneau/ActionsTuile.hpp"
#include "app/Panneau/SuiviGesteTuile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Auralin;

namespace {

using Mouvement = std::pair<double, double>;

struct Appui {
    std::vector<std::optional<double>> niveaux; // sent at each movement
    GesteTuile avantFin;
    bool tape = false;
};

// Plays one whole press on a fresh tracker, with state and volume held constant. The gesture is
// read before fin(), which resets it; the two checks after it hold for every press played here, so
// each caller also tests that nothing leaks into the next press.
Appui appuie(EtatTuile etat, std::optional<double> volume, const std::vector<Mouvement>& mouvements) {
    SuiviGesteTuile suivi;
    Appui appui;
    for (const auto& [dx, dy] : mouvements)
        appui.niveaux.push_back(suivi.change(dx, dy, etat, volume));
    appui.avantFin = suivi.geste();
    appui.tape = suivi.fin();
    EXPECT_EQ(suivi.geste(), GesteTuile{});
    EXPECT_FALSE(suivi.clicEnCours());
    return appui;
}

TEST(SuiviGesteTuile, unAppuiResteUneTapeEnDessousDeQuatrePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cas {
        EtatTuile etat;
        std::vector<Mouvement> mouvements;
        bool tape;
    };
    // The limit is on the distance, not on either axis: (-2, 2) is about 2.8 points away and keeps
    // the tap, while (2.4, 3.2) is exactly 4 and loses it. The state matters as well, since an
    // unsupported room gives no tap even at 1 point.
    const std::vector<Cas> cas{
        {EtatTuile::eteinte, {{0, 0}}, true},
        {EtatTuile::eteinte, {{3.9, 0}}, true},
        {EtatTuile::eteinte, {{0, 3.9}, {-2, 2}}, true},
        {EtatTuile::eteinte, {{nan, 0}}, true},             // not a number: no movement
        {EtatTuile::eteinte, {{4.0, 0}, {0, 0}}, false},    // back where it started: still no tap
        {EtatTuile::eteinte, {{0, 4.0}}, false},
        {EtatTuile::allumee, {{2.4, 3.2}, {0, 0}}, false},  // hypot exactly 4
        {EtatTuile::erreur, {{1, 1}}, true},
        {EtatTuile::connexion, {{1, 1}}, true},
        {EtatTuile::nonPriseEnCharge, {{1, 1}}, false},     // ignores every press
        {EtatTuile::eteinte, {}, false},                    // released without any movement reported
    };
    for (const auto& c : cas) {
        const Appui appui = appuie(c.etat, 0.5, c.mouvements);
        EXPECT_EQ(appui.tape, c.tape) << int(c.etat) << " après " << c.mouvements.size() << " mouvements";
    }
}

TEST(SuiviGesteTuile, unGlisserHorizontalSurUnePieceAllumeeRegleLeVolumeDepuisLAppui) {
    // The level is the starting volume plus dx / 316: 79 gives 0.5 + 0.25 = 0.75, 158 gives 1.0,
    // and 316 would give 1.5 but is held at 1.0. The first movement, 1 point, is under the limit
    // and sends nothing.
    const Appui monte = appuie(EtatTuile::allumee, 0.5, {{1, 0}, {79, 10}, {158, 50}, {316, 400}});
    EXPECT_EQ(monte.niveaux[0], std::nullopt);
    EXPECT_DOUBLE_EQ(*monte.niveaux[1], 0.75);
    EXPECT_DOUBLE_EQ(*monte.niveaux[2], 1.0);
    EXPECT_DOUBLE_EQ(*monte.niveaux[3], 1.0); // clamped; a vertical swerve once dragging changes nothing
    EXPECT_EQ(monte.avantFin.phase, GesteTuile::Phase::volume(0.5));
    EXPECT_EQ(monte.avantFin.volume, 1.0);
    EXPECT_FALSE(monte.tape);

    const Appui descend = appuie(EtatTuile::allumee, 0.5, {{-158, 0}});
    // 0.5 - 158 / 316 is exactly 0, and a level of 0 is still sent: it differs from the nullopt of
    // a movement that sets nothing.
    EXPECT_EQ(descend.niveaux[0], 0.0);
    EXPECT_FALSE(descend.tape);

    // A room on without a known level starts from 0; |dy| = |dx| is still horizontal.
    const Appui sansVolume = appuie(EtatTuile::allumee, std::nullopt, {{-10, 10}, {31.6, 0}});
    // -10 / 316 from 0 is held at 0. The next offset counts from the press, not from that clamped
    // point, so 31.6 / 316 gives 0.1.
    EXPECT_EQ(sansVolume.niveaux[0], 0.0);
    EXPECT_DOUBLE_EQ(*sansVolume.niveaux[1], 0.1);
}

TEST(SuiviGesteTuile, lesAutresGlissersNeFontRien) {
    struct Cas {
        EtatTuile etat;
        std::vector<Mouvement> mouvements;
    };
    // In the first case (3, 5) is about 5.8 points away and more vertical than horizontal, so the
    // press is settled as vertical; reaching (100, 5) later cannot turn it into a volume drag. The
    // others are horizontal, but their rooms are not on.
    const std::vector<Cas> cas{
        {EtatTuile::allumee, {{3, 5}, {100, 5}}},  // vertical when it passed 4 points
        {EtatTuile::eteinte, {{50, 0}}},
        {EtatTuile::connexion, {{50, 0}}},
        {EtatTuile::erreur, {{-50, 0}}},
        {EtatTuile::nonPriseEnCharge, {{50, 0}}},
    };
    for (const auto& c : cas) {
        const Appui appui = appuie(c.etat, 0.5, c.mouvements);
        for (const auto& niveau : appui.niveaux)
            EXPECT_EQ(niveau, std::nullopt) << int(c.etat);
        EXPECT_EQ(appui.avantFin.volume, std::nullopt);
        EXPECT_FALSE(appui.tape) << int(c.etat);
    }
    // Both presses send nothing, yet they differ inside: an unsupported room never leaves the rest
    // phase, while a room that is off enters a phase that has no effect.
    EXPECT_EQ(appuie(EtatTuile::nonPriseEnCharge, 0.5, {{50, 0}}).avantFin.phase, GesteTuile::Phase::repos());
    EXPECT_EQ(appuie(EtatTuile::eteinte, 0.5, {{50, 0}}).avantFin.phase, GesteTuile::Phase::sansEffet());
}

TEST(SuiviGesteTuile, unAppuiAnnuleNeBasculePasSaufSiLaTapeReprend) {
    SuiviGesteTuile suivi;
    suivi.change(1, 0, EtatTuile::eteinte, 0.2);
    suivi.annule();
    EXPECT_EQ(suivi.geste(), GesteTuile{});
    // The tap flag lives with the view and is only reset by a decision against the tap or by the end.
    EXPECT_TRUE(suivi.clicEnCours());
    EXPECT_TRUE(suivi.fin());
}

TEST(ActionsTuile, basculeNiveauAfficheEtPasAccessibles) {
    EXPECT_EQ(basculeDe(EtatTuile::nonPriseEnCharge), Bascule::rien);
    EXPECT_EQ(basculeDe(EtatTuile::connexion), Bascule::eteins);
    EXPECT_EQ(basculeDe(EtatTuile::allumee), Bascule::eteins);
    EXPECT_EQ(basculeDe(EtatTuile::erreur), Bascule::allume);
    EXPECT_EQ(basculeDe(EtatTuile::eteinte), Bascule::allume);

    // The second argument wins over the third, and 0 stands in when both are missing. A room that
    // is not on shows no level at all, even with both given.
    EXPECT_EQ(niveauAffiche(EtatTuile::allumee, 0.8, 0.3), 0.8);
    EXPECT_EQ(niveauAffiche(EtatTuile::allumee, std::nullopt, 0.3), 0.3);
    EXPECT_EQ(niveauAffiche(EtatTuile::allumee, std::nullopt, std::nullopt), 0.0);
    EXPECT_EQ(niveauAffiche(EtatTuile::connexion, 0.8, 0.3), std::nullopt);

    // One step is 0.05 and the result stays within 0 and 1: 0.98 + 0.05 = 1.03 becomes 1.0. A
    // missing level counts as 0.
    EXPECT_DOUBLE_EQ(niveauAjuste(0.5, +1), 0.55);
    EXPECT_DOUBLE_EQ(niveauAjuste(0.5, -1), 0.45);
    EXPECT_EQ(niveauAjuste(0.98, +1), 1.0);
    EXPECT_EQ(niveauAjuste(0.02, -1), 0.0);
    EXPECT_DOUBLE_EQ(niveauAjuste(std::nullopt, +1), 0.05);
}

} // namespace
