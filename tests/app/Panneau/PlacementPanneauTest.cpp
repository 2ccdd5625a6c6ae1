/*
 * Checks the arithmetic that places the panel under its icon and the options menu against the
 * panel. It works on plain rectangles of x, y, width and height, without a window or a screen. The
 * expected values are mostly written as sums, so that each margin stays readable. An empty result
 * means that there is nothing to place.
 */
#include "app/Panneau/PlacementPanneau.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

// A 1920 × 1080 screen whose top 28 pixels hold a panel bar.
const Rectangle zoneHaute{0, 28, 1920, 1052};

// The panel's left edge follows the icon's, kept 12 from the sides: at 1890 it would end at 2234,
// past 1920, so it moves to 1564. Its top is the icon's bottom edge or the area's top, whichever
// is lower: 2 + 24 = 26 gives 28, while 30 + 24 gives 54.
TEST(PlacementPanneau, lePanneauTombeDeLIconeDansLaZoneUtile) {
    struct Cas {
        const char* nom;
        double largeur;
        std::optional<Rectangle> repere;
        std::optional<Rectangle> zone;
        Rectangle attendu;
    };
    const std::vector<Cas> cas{
        {"sous l'icône", 344, Rectangle{1000, 2, 24, 24}, zoneHaute, {1000, 28, 344, 500}},
        {"bord droit", 344, Rectangle{1890, 2, 24, 24}, zoneHaute, {1920 - 12 - 344, 28, 344, 500}},
        {"bord gauche", 344, Rectangle{3, 2, 24, 24}, zoneHaute, {12, 28, 344, 500}},
        {"icône plus basse que le haut de la zone", 344, Rectangle{1000, 30, 24, 24}, zoneHaute,
         {1000, 54, 344, 500}},
        {"plus large que l'écran : la marge droite gagne", 1910, Rectangle{500, 2, 24, 24}, zoneHaute,
         {1920 - 12 - 1910, 28, 1910, 500}},
        {"au pointeur (hôte sans géométrie)", 344, Rectangle{1500, 14, 0, 0}, zoneHaute, {1500, 28, 344, 500}},
        {"second écran à droite", 344, Rectangle{2500, 0, 24, 24}, Rectangle{1920, 24, 1280, 1000},
         {2500, 24, 344, 500}},
        {"barre en bas : le panneau monte", 344, Rectangle{1800, 1052, 24, 24}, Rectangle{0, 0, 1920, 1050},
         {1920 - 12 - 344, 1050 - 500, 344, 500}},
        {"sans repère : en haut à droite", 344, std::nullopt, zoneHaute, {1920 - 12 - 344, 28, 344, 500}},
        {"sans écran ni repère : à l'origine", 344, std::nullopt, std::nullopt, {0, 0, 344, 500}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(PlacementPanneau::panneau(c.largeur, 500, c.repere, c.zone), c.attendu) << c.nom;
}

TEST(PlacementPanneau, uneTailleNulleNePlaceRien) {
    // The rectangle and the area are present in both calls, so the size alone causes the refusal.
    EXPECT_EQ(PlacementPanneau::panneau(0, 500, Rectangle{}, zoneHaute), std::nullopt);
    EXPECT_EQ(PlacementPanneau::panneau(344, -1, Rectangle{}, zoneHaute), std::nullopt);
}

TEST(PlacementPanneau, leMenuSePoseAuDessusDuBasDuPanneauOuPendEnDessous) {
    const Rectangle panneau{1000, 28, 344, 400};
    // Room for it: its bottom edge 40 above the panel's, its right edge 10 inside.
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 200), (Rectangle{1000 + 344 - 10 - 284, 28 + 160, 284, 200}));
    // The tallest menu that fits: it ends at 428 − 40 = 388, so 360 puts its top at 28, exactly
    // the panel's own top. One more would start at 27.
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 360), (Rectangle{1050, 28, 284, 360}));
    // Too tall by one: it hangs down from 8 above the panel's bottom edge.
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 361), (Rectangle{1050, 428 - 8, 284, 361}));
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 0), std::nullopt);
    // On a small screen a hanging menu rises to end at the usable area's bottom, never above its top.
    const Rectangle petitEcran{0, 0, 1366, 600};
    // Hanging from 420, a height of 361 would end at 781, so it rises to 239. With 700 it would
    // have to start at −100 and stops at 0 instead.
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 361, petitEcran), (Rectangle{1050, 600 - 361, 284, 361}));
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 700, petitEcran), (Rectangle{1050, 0, 284, 700}));
    EXPECT_EQ(PlacementPanneau::menu(panneau, 284, 150, petitEcran), (Rectangle{1050, 28 + 210, 284, 150}));
}

} // namespace
