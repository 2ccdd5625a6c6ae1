/*
 * Checks how a tile's look is derived from its state and a few flags. Each case passes its inputs
 * to `AllureTuile::de` and reads the returned value, with nothing carried from one case to the
 * next. The first test covers what ends the row, the second the opacities and the parts shown or
 * usable.
 */
#include "app/Panneau/AllureTuile.hpp"

#include <gtest/gtest.h>

using namespace Auralin;

namespace {

using Suite = AllureTuile::Suite;

TEST(AllureTuile, laSuiteDeLaRangeeSelonLEtat) {
    struct Cas {
        EntreesAllureTuile entrees;
        Suite suite;
    };
    // Fields not named keep their defaults. The rows also fix priorities: for a room that is off
    // and unseen, `aReprendre` wins over being off the network, yet it changes nothing for an
    // unsupported room. A refused volume replaces the bars with the warning.
    const std::vector<Cas> cas{
        {{.etat = EtatTuile::erreur}, Suite::avertissement},
        {{.etat = EtatTuile::nonPriseEnCharge, .vue = false, .aReprendre = true}, Suite::rien},
        {{.etat = EtatTuile::eteinte, .vue = false, .aReprendre = true}, Suite::attenteMusique},
        {{.etat = EtatTuile::eteinte, .vue = false}, Suite::horsReseau},
        {{.etat = EtatTuile::eteinte, .vue = true}, Suite::rien},
        {{.etat = EtatTuile::connexion, .vue = false}, Suite::connexion},
        {{.etat = EtatTuile::allumee}, Suite::barres},
        {{.etat = EtatTuile::allumee, .volumeRefuse = true}, Suite::avertissement},
    };
    // The number printed on failure is the state's; `eteinte` and `allumee` have several rows,
    // told apart by the expected value.
    for (const auto& c : cas)
        EXPECT_EQ(AllureTuile::de(c.entrees).suite, c.suite) << int(c.entrees.etat);
}

TEST(AllureTuile, opacitesEtPartiesMontrees) {
    const AllureTuile nonPrise = AllureTuile::de({.etat = EtatTuile::nonPriseEnCharge, .vue = true});
    // Compared exactly, without tolerance, so a value reached by rounded arithmetic could fail.
    // Being seen does not lift this dimming.
    EXPECT_EQ(nonPrise.opacite, 0.55);
    EXPECT_FALSE(nonPrise.accessible);
    EXPECT_FALSE(nonPrise.reglable);

    // A room neither seen nor active is greyed; an active one never is.
    EXPECT_EQ(AllureTuile::de({.etat = EtatTuile::eteinte, .vue = false}).opaciteNom, 0.6);
    EXPECT_EQ(AllureTuile::de({.etat = EtatTuile::connexion, .vue = false}).opaciteNom, 1);

    // "Open Home" shows in the tile only with an explanation.
    EXPECT_FALSE(AllureTuile::de({.etat = EtatTuile::erreur, .action = true}).boutonAction);
    EXPECT_TRUE(AllureTuile::de({.etat = EtatTuile::erreur, .explication = true, .action = true}).boutonAction);

    // Statistics only when asked for and the room connects or is on, even before any exist.
    EXPECT_TRUE(AllureTuile::de({.etat = EtatTuile::connexion, .montreStatistiques = true}).ligneStatistiques);
    EXPECT_FALSE(AllureTuile::de({.etat = EtatTuile::eteinte, .montreStatistiques = true}).ligneStatistiques);
    EXPECT_FALSE(AllureTuile::de({.etat = EtatTuile::allumee}).ligneStatistiques);

    EXPECT_TRUE(AllureTuile::de({.etat = EtatTuile::allumee}).reglable);
    EXPECT_TRUE(AllureTuile::de({.etat = EtatTuile::allumee}).active);
}

} // namespace
