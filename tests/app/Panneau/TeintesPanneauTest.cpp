/*
 * Checks the panel's colours and text styles as plain values, without any window. The glass is
 * tested by bounds, so its shades can be adjusted within them, while button backgrounds and the
 * licence font are compared exactly.
 */
#include "app/Panneau/Police.hpp"
#include "app/Panneau/TeintesPanneau.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

TEST(TeintesPanneau, leVerreEstOpaqueSansCompositeurEtPrendLeVoile) {
    for (bool sombre : {true, false}) {
        // With the last argument false the glass must be fully opaque; with it true, it lets a
        // little through but stays above 0.9.
        EXPECT_EQ(TeintesPanneau::verre(sombre, std::nullopt, false).opacite, 1) << sombre;
        const double voile = TeintesPanneau::verre(sombre, std::nullopt, true).opacite;
        EXPECT_GT(voile, 0.9);
        EXPECT_LT(voile, 1);
    }
    // Dark glass is dark, light glass light; a tint colours it.
    EXPECT_LT(TeintesPanneau::verre(true, std::nullopt, false).rouge, 0.3);
    EXPECT_GT(TeintesPanneau::verre(false, std::nullopt, false).rouge, 0.8);
    const Couleur rose = TeintesPanneau::verre(true, Couleur{1, 0, 0.5, 0.5}, false);
    EXPECT_GT(rose.rouge, rose.vert + 0.3);
}

TEST(TeintesPanneau, lEnfonceGagneSurLeSurvol) {
    // The second argument is the pressed state and the third the hover: the second case has both
    // and still gets the pressed 0.16.
    EXPECT_EQ(TeintesPanneau::fondBouton(true, true, false), Couleur::encre(true, 0.28));
    EXPECT_EQ(TeintesPanneau::fondBouton(false, true, true), Couleur::encre(false, 0.16));
    EXPECT_EQ(TeintesPanneau::fondBouton(true, false, true), Couleur::encre(true, 0.22));
    EXPECT_EQ(TeintesPanneau::fondBouton(false, false, false), (Couleur{0, 0, 0, 0.08}));
}

TEST(Police, chaqueStyleSeTrouveParSonNom) {
    EXPECT_EQ(Police::parNom("titre"), &Police::titre);
    EXPECT_EQ(Police::parNom("libelleIndicateur"), &Police::libelleIndicateur);
    // Names are matched with their case, and an unknown one gives a null pointer rather than a
    // default style.
    EXPECT_EQ(Police::parNom("Titre"), nullptr);
    EXPECT_EQ(Police::parNom("hautParleur"), nullptr); // a plain font, not a style
    EXPECT_EQ(Police::licence.fonte, (Fonte{10.5, Graisse::normale, true}));
}

} // namespace
