/*
 * Pins down the small value types that describe a RAOP session: steps, final volume, state, volume
 * source, target and report. The tests build values through their factories or defaults, then
 * compare texts, equality and hashes. Several types are used as keys of unordered sets, so
 * equality and hash have to agree; the set sizes check both at once.
 */
#include "airplay/Raop/RaopBilan.hpp"
#include "airplay/Raop/RaopCible.hpp"

#include "tests/commun/LocaleFrancaise.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

TEST(RaopEtape, ReussieSelonLeStatutEtLErreur) {
    struct Cas {
        std::optional<int> statut;
        bool erreur;
        bool reussie;
    };
    // A step succeeds with a status from 200 to 299, or with none, as long as it carries no error:
    // 199 and 300 fail, and an error outweighs a 200.
    const Cas cas[] = {
        {204, false, true},  {199, false, false}, {300, false, false}, {200, false, true},
        {299, false, true},  {std::nullopt, false, true}, {200, true, false}, {std::nullopt, true, false},
    };
    for (const auto& c : cas) {
        const RaopEtape etape{.nom = "SETUP",
                              .statut = c.statut,
                              .duree = 12ms,
                              .erreur = c.erreur ? std::optional(ErreurAirPlay::delaiDepasse()) : std::nullopt};
        EXPECT_EQ(etape.reussie(), c.reussie) << c.statut.value_or(-1) << " " << c.erreur;
    }
}

// "%.1f" with a point whatever the locale.
using RaopVolumeFinal_ = AuralinTests::LocaleFrancaise;

TEST_F(RaopVolumeFinal_, DescriptionRenduEtEgalite) {
    EXPECT_EQ(RaopVolumeFinal::remis(-20, true).description(), "volume remis à -20.0 dB, relu sur l'enceinte");
    EXPECT_EQ(RaopVolumeFinal::remis(-20, false).description(), "volume remis à -20.0 dB, acquitté sans relecture");
    EXPECT_EQ(RaopVolumeFinal::nonRemis(-144).description(), "volume non remis : valeur d'origine -144.0 dB");
    // 10.25 is exact in binary, so it lies halfway between 10.2 and 10.3; the tie goes to the even
    // digit.
    EXPECT_EQ(RaopVolumeFinal::laisse(-10.25).description(), "volume laissé à -10.2 dB");
    EXPECT_EQ(RaopVolumeFinal::nonTouche().description(), "volume non touché");

    EXPECT_TRUE(RaopVolumeFinal::nonTouche().rendu());
    // A volume set back counts as restored even when it was acknowledged without being read back.
    EXPECT_TRUE(RaopVolumeFinal::remis(-20, false).rendu());
    EXPECT_FALSE(RaopVolumeFinal::laisse(-20).rendu());
    EXPECT_FALSE(RaopVolumeFinal::nonRemis(-20).rendu());

    EXPECT_NE(RaopVolumeFinal::remis(-20, true), RaopVolumeFinal::remis(-20, false));
    EXPECT_NE(RaopVolumeFinal::laisse(-20), RaopVolumeFinal::nonRemis(-20));
    EXPECT_EQ(RaopVolumeFinal::laisse(0.0), RaopVolumeFinal::laisse(-0.0));
    // Equal values must hash alike: a hash taken from the raw bits would tell 0.0 from -0.0 and
    // leave three elements instead of two.
    const std::unordered_set<RaopVolumeFinal> ensemble{RaopVolumeFinal::laisse(0.0), RaopVolumeFinal::laisse(-0.0),
                                                       RaopVolumeFinal::remis(0, true)};
    EXPECT_EQ(ensemble.size(), 2u);
}

TEST(RaopEtat, EgaliteParCasEtCharge) {
    EXPECT_EQ(RaopEtat::ouverture("SETUP"), RaopEtat::ouverture("SETUP"));
    EXPECT_NE(RaopEtat::ouverture("SETUP"), RaopEtat::ouverture("RECORD"));
    EXPECT_NE(RaopEtat::erreur(ErreurAirPlay::occupee()), RaopEtat::erreur(ErreurAirPlay::annulee()));
    EXPECT_NE(RaopEtat::fermee(), RaopEtat::fermeture());
    // The repeated lecture() collapses, so four entries give three states.
    const std::unordered_set<RaopEtat> etats{RaopEtat::lecture(), RaopEtat::pause(), RaopEtat::lecture(),
                                             RaopEtat::erreur(ErreurAirPlay::occupee())};
    EXPECT_EQ(etats.size(), 3u);
}

TEST(RaopSourceVolume, ValeursBrutesExactes) {
    EXPECT_EQ(valeurBrute(RaopSourceVolume::parametre), "GET_PARAMETER en lecture");
    EXPECT_EQ(sourceVolumeDepuisValeurBrute("GET /info"), RaopSourceVolume::info);
    EXPECT_EQ(sourceVolumeDepuisValeurBrute("découverte"), RaopSourceVolume::decouverte);
    // The lookup is exact down to the accent; an unknown text gives nullopt, not a default source.
    EXPECT_EQ(sourceVolumeDepuisValeurBrute("decouverte"), std::nullopt);
}

TEST(RaopCible, ValeursParDefautEtHachage) {
    const RaopCible cible("Salon", "192.0.2.1");
    EXPECT_EQ(cible.port, 7000);
    EXPECT_EQ(cible.volumeAnnonceDecibels, std::nullopt);
    auto avecVolume = cible;
    // 0.0 dB is an announced volume, not the absence of one, so a test on the number's truth would
    // confuse the two.
    avecVolume.volumeAnnonceDecibels = 0.0;
    EXPECT_NE(cible, avecVolume);
    // Unequal values may share a hash in general; this checks that the optional volume does take
    // part in it.
    EXPECT_NE(std::hash<RaopCible>{}(cible), std::hash<RaopCible>{}(avecVolume));

    const RaopBilan bilan;
    EXPECT_EQ(bilan.etat, RaopEtat::fermee());
    EXPECT_EQ(bilan.synchro.has_value(), false);
    EXPECT_EQ(bilan.demandesDeTemps, 0);
}

} // namespace
