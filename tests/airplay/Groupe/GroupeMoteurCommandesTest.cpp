/*
 * Drives the engine's start, stop, pause, resume and volume commands against fake outputs and
 * checks what reaches the outputs, what state is published and which errors come back. A test
 * lights rooms with banc.allume, launches commands that may stay pending, then reads banc.appels,
 * the ordered record of calls made on the outputs, and banc.etats, the published states. To
 * overlap commands, a test puts a Porte on an output so that a command stays stuck in that
 * output's call, launches others behind it, then opens the gate and calls banc.laisse() before
 * reading the results.
 */
#include "tests/airplay/Groupe/MoteurFactice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace AuralinAirPlay;
using namespace AuralinTests;

namespace {

// The refused rates sit just outside the bounds (7999.9 and 192000.1) and the accepted ones
// exactly on them (8000 and 192000), so the range is inclusive at both ends. NaN needs its own
// case: it compares false with both bounds, so a check written as "below or above" would let it
// through.
TEST(GroupeMoteurCommandes, FormatsAdmisParDemarre) {
    struct Cas {
        std::int64_t canaux;
        double frequence;
        const char* refus; // none: the start succeeds
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infini = std::numeric_limits<double>::infinity();
    for (const auto& c : {
             // The message is compared whole, so its wording and the single decimal of the rate
             // are part of what is checked.
             Cas{3, 44100, "format hors de portée : 3 canaux à 44100.0 Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{0, 44100, "format hors de portée : 0 canaux à 44100.0 Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{2, 7999.9, "format hors de portée : 2 canaux à 7999.9 Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{2, 192000.1, "format hors de portée : 2 canaux à 192000.1 Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{1, nan, "format hors de portée : 1 canaux à nan Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{1, infini, "format hors de portée : 1 canaux à inf Hz (1 ou 2 canaux, de 8 à 192 kHz)"},
             Cas{1, 8000, nullptr},
             Cas{2, 192000, nullptr},
         }) {
        SCOPED_TRACE(c.frequence);
        // A new bench for each case, so that a pump started by one format cannot pass for the next
        // one's.
        MoteurFactice banc;
        auto issue = banc.lanceCommande(banc.moteur->demarre(FormatEntree{.frequence = c.frequence, .canaux = c.canaux}));
        ASSERT_TRUE(issue->finie());
        const bool enMarche = banc.lanceAppel(banc.moteur->pompeEnMarche())->valeur();
        if (c.refus) {
            EXPECT_EQ(issue->erreur(), ErreurAirPlay::audio(c.refus));
            EXPECT_FALSE(enMarche);
        } else {
            EXPECT_TRUE(enMarche);
        }
        // Stopping is also run after a refused start, when no pump is running, and must leave the
        // same result.
        banc.lanceCommande(banc.moteur->arrete());
        EXPECT_FALSE(banc.lanceAppel(banc.moteur->pompeEnMarche())->valeur());
    }
}

// Commands that ask for the turn while another holds it run in the order they asked, each after the other.
TEST(GroupeMoteurCommandes, LeTourSuitLOrdreDesDemandes) {
    MoteurFactice banc;
    auto sortie = banc.sortie("G");
    banc.allume("salon", {sortie});
    // The gate goes in after the lighting and holds the first pause in its flush, so the three
    // commands after it have to queue.
    sortie->porteVide = std::make_shared<Porte>();
    auto pause = banc.lanceCommande(banc.moteur->pause());
    auto reprise = banc.lanceCommande(banc.moteur->reprend());
    auto secondePause = banc.lanceCommande(banc.moteur->pause());
    auto arret = banc.lanceCommande(banc.moteur->arrete());
    EXPECT_FALSE(pause->finie() || reprise->finie() || secondePause->finie() || arret->finie());

    sortie->porteVide->ouvre();
    banc.laisse();
    EXPECT_TRUE(pause->finie() && reprise->finie() && secondePause->finie() && arret->finie());
    // The order shows in the calls: had the second pause run before the resume, it would have
    // found the output already paused and there would be one "vide G" fewer.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "vide G", "reprend G", "vide G", "ferme G"}));
    EXPECT_TRUE(banc.etats.empty());
}

// A resume with nothing paused and a second pause in a row reach no output: after the opening,
// only the first pause's flush is recorded.
TEST(GroupeMoteurCommandes, PauseDeuxFoisEtRepriseSansPause) {
    MoteurFactice banc;
    banc.allume("salon", {banc.sortie("G")});
    banc.lanceCommande(banc.moteur->reprend());
    banc.lanceCommande(banc.moteur->pause());
    banc.lanceCommande(banc.moteur->pause());
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "vide G"}));
}

// A level outside 0 to 1 is brought to the nearest bound, 1.7 to 1.0 and -0.2 to 0.0. It is kept
// while the room is off, handed to the output through its context when the room is lit, and
// published then.
TEST(GroupeMoteurCommandes, VolumeBorneGardeEtRepublie) {
    struct Cas {
        double demande;
        double garde;
    };
    for (const auto& c : {Cas{1.7, 1.0}, Cas{-0.2, 0.0}, Cas{0.4, 0.4}}) {
        SCOPED_TRACE(c.demande);
        MoteurFactice banc;
        // Not lit: kept for the lighting, nothing published.
        EXPECT_TRUE(banc.lanceCommande(banc.moteur->regleVolume(c.demande, salon))->finie());
        EXPECT_TRUE(banc.etats.empty());
        auto sortie = banc.sortie("G");
        banc.allume("salon", {sortie});
        EXPECT_EQ(sortie->contexte()->volume, c.garde);
        EXPECT_EQ(banc.etat("salon"), EtatEnceinte::allumee(c.garde));
    }

    // NaN has no nearest bound, so it is refused rather than clamped, and nothing is kept: the
    // room then lights with no volume set.
    MoteurFactice banc;
    auto refus = banc.lanceCommande(banc.moteur->regleVolume(std::nan(""), salon));
    EXPECT_EQ(refus->erreur().cas(), ErreurAirPlay::Cas::etatInvalide);
    auto sortie = banc.sortie("G");
    banc.allume("salon", {sortie});
    EXPECT_EQ(sortie->contexte()->volume, std::nullopt);
}

TEST(GroupeMoteurCommandes, LeDernierVolumeDemandeGagne) {
    MoteurFactice banc;
    auto leader = banc.sortie("G");
    auto membrePaire = banc.sortie("D", false);
    banc.allume("salon", {leader, membrePaire});
    // Holds the first level inside the leader's volume call, so that the second is asked while the
    // first is still under way.
    leader->porteVolume = std::make_shared<Porte>();
    auto premier = banc.lanceCommande(banc.moteur->regleVolume(0.2, salon));
    auto second = banc.lanceCommande(banc.moteur->regleVolume(0.9, salon));
    leader->porteVolume->ouvre();
    banc.laisse();
    EXPECT_TRUE(premier->finie() && second->finie());
    EXPECT_EQ(leader->volume, 0.9);
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::allumee(0.9));
    // The pair's member is asked too (and ignores it); its last order is the newest level.
    const auto dernier = std::ranges::find_if(banc.appels.rbegin(), banc.appels.rend(),
                                              [](const auto& a) { return a.starts_with("volume D"); });
    EXPECT_EQ(*dernier, "volume D 0.900000");
}

// A speaker that failed to open keeps a published state carrying its error, hence two states for
// one lit room. The stop must remove both kinds.
TEST(GroupeMoteurCommandes, ArreteEteintToutEtRetireLesErreurs) {
    MoteurFactice banc;
    auto echoue = banc.sortie("X");
    echoue->echecOuvre = ErreurAirPlay::occupee();
    banc.allume("cuisine", {echoue});
    banc.allume("salon", {banc.sortie("G")});
    EXPECT_EQ(banc.etats.size(), 2U);
    banc.lanceCommande(banc.moteur->arrete());
    EXPECT_TRUE(banc.etats.empty());
    EXPECT_TRUE(banc.lanceAppel(banc.moteur->enceintesAllumees())->valeur().empty());
}

} // namespace

namespace {

// A stop asked while a start waits for the turn closes the ring at once, lets the start run, then closes the ring
// the start reopened, stops the pump it made and turns every speaker off.
TEST(GroupeMoteurCommandes, ArretePendantDemarre) {
    MoteurFactice banc;
    auto sortie = banc.sortie("G");
    banc.allume("salon", {sortie});
    banc.lanceCommande(banc.moteur->demarre(FormatEntree{.frequence = 44100, .canaux = 2}));
    // 352 stereo frames, interleaved, make 704 samples; the ring counts in frames, so the write
    // returns 352.
    const std::vector<float> images(2 * 352, 0.5f);
    ASSERT_EQ(banc.tampon->ecrit(images.data(), 352), 352);

    // A pause held at its flush keeps the turn while the start and then the stop ask for it.
    sortie->porteVide = std::make_shared<Porte>();
    auto pause = banc.lanceCommande(banc.moteur->pause());
    auto demarrage = banc.lanceCommande(banc.moteur->demarre(FormatEntree{.frequence = 48000, .canaux = 2}));
    auto arret = banc.lanceCommande(banc.moteur->arrete());
    EXPECT_FALSE(demarrage->finie() || arret->finie());
    banc.tampon->jetteTout(false); // so that only the ring's closing refuses the write
    // The start has not had its turn yet, so this refusal comes from the stop closing the ring
    // when asked, not when run.
    EXPECT_EQ(banc.tampon->ecrit(images.data(), 352), 0);

    sortie->porteVide->ouvre();
    banc.laisse();
    ASSERT_TRUE(pause->finie() && demarrage->finie() && arret->finie());
    // The start reopened the ring when it ran, so a stop that closed it only when asked would let
    // this write return 352.
    EXPECT_EQ(banc.tampon->ecrit(images.data(), 352), 0);
    EXPECT_FALSE(banc.lanceAppel(banc.moteur->pompeEnMarche())->valeur());
    // The format is the second start's: it ran before the stop.
    EXPECT_EQ(banc.lanceAppel(banc.moteur->compteursPompe())->valeur().format->frequence, 48000);
    EXPECT_TRUE(banc.etats.empty());
    // The start adds no call of its own on the paused output: the stop's closing follows the
    // pause's flush directly.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "vide G", "ferme G"}));
}

} // namespace
