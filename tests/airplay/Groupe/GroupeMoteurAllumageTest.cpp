/*
 * Drives the group engine through lighting speakers on a bench of fake outputs, including
 * lightings that overlap, fail, are cancelled or replace a fallen pair. Gates hold a preparation
 * or an output's opening at a chosen point; the test then acts, opens the gate and lets the
 * pending tasks run. Results are read in three places: the outcome of each launched call, the
 * states published for each speaker, and the ordered log of calls made on the outputs. That log is
 * compared exactly in several tests, so the order of opening and closing is part of what is
 * checked.
 */
#include "tests/airplay/Groupe/MoteurFactice.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using namespace AuralinTests;

namespace {

TEST(GroupeMoteurAllumage, AllumePublieEtOuvreAvecLeContexteDuGroupe) {
    MoteurFactice banc;
    auto sortie = banc.sortie("G");
    sortie->volume = 0.25; // read from the speaker at opening
    auto porte = std::make_shared<Porte>();
    auto issue = banc.allume("salon", {sortie}, porte);
    // With the preparation still held, the speaker already shows as connecting: the state is
    // published before any output is opened.
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::connexion());

    porte->ouvre();
    // Opening a gate only frees the waiting task; the bench then has to let the loop run before
    // the outcome can be read.
    banc.laisse();
    ASSERT_TRUE(issue->finie());
    EXPECT_EQ(issue->valeur()->nom, "salon");
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::allumee(0.25));
    EXPECT_EQ(sortie->contexte()->horloge, banc.moteur->horloge());
    EXPECT_EQ(sortie->contexte()->serveurTemps, banc.moteur->serveurTemps());
    // No volume was asked for, so the output is told none and the published 0.25 is the one it
    // read itself.
    EXPECT_EQ(sortie->contexte()->volume, std::nullopt);

    // Lit and healthy: nothing to do, nothing published.
    auto encore = banc.allume("salon", {banc.sortie("autre")});
    ASSERT_TRUE(encore->finie());
    EXPECT_EQ(encore->valeur(), std::nullopt);
    // The second call succeeds with an empty value, and its own output is never opened.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G"}));
}

TEST(GroupeMoteurAllumage, VolumePublie) {
    struct Cas {
        const char* nom;
        std::optional<double> demande; // asked before the lighting
        bool pilote;
        double publie;
    };
    // The asked level wins over the 0.75 held by the output, which is published only when nothing
    // was asked. When the output doesn't drive the volume, 0 is published whatever it holds.
    for (const auto& c : {Cas{"niveau demandé", 0.5, true, 0.5}, Cas{"relu de l'enceinte", std::nullopt, true, 0.75},
                          Cas{"personne ne pilote", std::nullopt, false, 0.0}}) {
        SCOPED_TRACE(c.nom);
        MoteurFactice banc;
        // The speaker isn't lit yet: the engine has to remember the level and hand it to the
        // output at opening.
        if (c.demande) banc.lanceCommande(banc.moteur->regleVolume(*c.demande, salon));
        auto sortie = banc.sortie("G", c.pilote);
        sortie->volume = 0.75;
        banc.allume("salon", {sortie});
        EXPECT_EQ(banc.etat("salon"), EtatEnceinte::allumee(c.publie));
        EXPECT_EQ(sortie->contexte()->volume, c.demande);
    }
}

TEST(GroupeMoteurAllumage, DeuxAllumagesEnMemeTemps) {
    for (const bool reussit : {true, false}) {
        SCOPED_TRACE(reussit);
        MoteurFactice banc;
        auto sortie = banc.sortie("G");
        // Holds the first lighting inside its opening, so that the second call arrives while it is
        // under way.
        sortie->porteOuvre = std::make_shared<Porte>();
        if (!reussit) sortie->echecOuvre = ErreurAirPlay::connexionRefusee();
        auto premier = banc.allume("salon", {sortie});
        auto second = banc.allume("salon", {banc.sortie("autre")});
        // The second call waits for the first instead of starting a lighting of its own.
        EXPECT_FALSE(second->finie());

        sortie->porteOuvre->ouvre();
        banc.laisse();
        ASSERT_TRUE(premier->finie() && second->finie());
        // The second call shares the fate of the first: an empty value when the speaker got lit,
        // since it had nothing left to do, or the same error when the opening failed.
        if (reussit) {
            EXPECT_TRUE(premier->valeur().has_value());
            EXPECT_EQ(second->valeur(), std::nullopt);
        } else {
            EXPECT_EQ(premier->erreur(), ErreurAirPlay::connexionRefusee());
            EXPECT_EQ(second->erreur(), ErreurAirPlay::connexionRefusee());
            EXPECT_EQ(banc.etat("salon"), EtatEnceinte::erreur(ErreurAirPlay::connexionRefusee()));
        }
        EXPECT_EQ(std::ranges::count(banc.appels, "ouvre autre"), 0);
    }
}

// A turn-off landing at each await of the lighting: the preparation, the first opening, the second opening.
TEST(GroupeMoteurAllumage, EteinsPendantChaqueAttenteDeLAllumage) {
    // 0 leaves all the gates shut and stops in the preparation; 1 opens the preparation and stops
    // at the left output; 2 also opens the left one and stops at the right.
    for (int attente = 0; attente < 3; ++attente) {
        SCOPED_TRACE(attente);
        MoteurFactice banc;
        auto gauche = banc.sortie("G");
        auto droite = banc.sortie("D");
        auto prepare = std::make_shared<Porte>();
        gauche->porteOuvre = std::make_shared<Porte>();
        droite->porteOuvre = std::make_shared<Porte>();
        auto issue = banc.allume("salon", {gauche, droite}, prepare);
        if (attente >= 1) prepare->ouvre();
        if (attente >= 2) gauche->porteOuvre->ouvre();
        banc.laisse();

        // The fake preparation ends at once when cancelled: only a lighting past it still waits for an output.
        auto extinction = banc.lanceCommande(banc.moteur->eteins(salon));
        EXPECT_EQ(extinction->finie(), attente == 0);
        // Opens what is still shut, so that the lighting can run to its end in all three cases;
        // opening a gate again does no harm here.
        prepare->ouvre();
        gauche->porteOuvre->ouvre();
        droite->porteOuvre->ouvre();
        banc.laisse();

        ASSERT_TRUE(issue->finie() && extinction->finie());
        // The outputs could all open by now, yet the lighting must end as cancelled and leave no
        // state behind, or a speaker turned off would show as lit.
        EXPECT_EQ(issue->erreur(), ErreurAirPlay::annulee());
        EXPECT_EQ(banc.etat("salon"), std::nullopt);
        EXPECT_TRUE(banc.etats.empty());
        const auto bilans = banc.lanceAppel(banc.moteur->bilans());
        // Both outputs leave a report, even when the turn-off came before either was opened.
        EXPECT_EQ(bilans->valeur().size(), 2U);
        // Closed by the turn-off when it had them already, then by the lighting's end in any case.
        EXPECT_EQ(std::ranges::count(banc.appels, "ferme D"), attente == 0 ? 1 : 2);
    }
}

TEST(GroupeMoteurAllumage, UneSortieDeLaPaireRefuseDeSOuvrir) {
    MoteurFactice banc;
    auto gauche = banc.sortie("G");
    auto droite = banc.sortie("D");
    droite->echecOuvre = ErreurAirPlay::accesRefuse();
    auto issue = banc.allume("salon", {gauche, droite});
    ASSERT_TRUE(issue->finie());
    EXPECT_EQ(issue->erreur(), ErreurAirPlay::accesRefuse());
    // The output that refused is closed as well, and the pair is closed in the reverse order of
    // its opening.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "ouvre D", "ferme D", "ferme G"}));
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::erreur(ErreurAirPlay::accesRefuse()));
    EXPECT_EQ(banc.lanceAppel(banc.moteur->bilans())->valeur().size(), 2U);
    // A lighting that failed doesn't count as lit, though its error stays published until the
    // turn-off below.
    EXPECT_FALSE(banc.lanceAppel(banc.moteur->estAllumee(salon))->valeur());

    // Turning off a failed speaker removes its entry.
    banc.lanceCommande(banc.moteur->eteins(salon));
    EXPECT_TRUE(banc.etats.empty());
}

TEST(GroupeMoteurAllumage, SortieTombeeEnLecturePuisRallumee) {
    MoteurFactice banc;
    auto gauche = banc.sortie("G");
    auto droite = banc.sortie("D");
    banc.allume("salon", {gauche, droite});
    droite->tombe(ErreurAirPlay::connexionPerdue());
    banc.laisse();
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::erreur(ErreurAirPlay::connexionPerdue()));
    // Unlike a failed lighting, a speaker that falls while playing still counts as lit, with its
    // error published. The next lighting must therefore look at its health as well, or it would
    // return without doing anything.
    EXPECT_TRUE(banc.lanceAppel(banc.moteur->estAllumee(salon))->valeur());

    CaptureJournal journal;
    auto nouvelle = banc.sortie("N");
    auto issue = banc.allume("salon", {nouvelle});
    ASSERT_TRUE(issue->finie());
    EXPECT_TRUE(issue->valeur().has_value());
    // The right output is the one that fell, but the log names the first of the pair.
    EXPECT_NE(journal.texte().find("« G » tombée en lecture : fermée, puis rallumée"), std::string::npos);
    // Both old outputs are closed, the healthy one included, before the new one opens.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "ouvre D", "ferme D", "ferme G", "ouvre N"}));
    EXPECT_EQ(banc.etat("salon")->cas(), EtatEnceinte::Cas::allumee);
    // The new single output replaces the pair instead of joining it.
    EXPECT_EQ(banc.lanceAppel(banc.moteur->sorties(salon))->valeur().size(), 1U);
}

TEST(GroupeMoteurAllumage, AllumeQuiAttendUneFermeturePuisUneSecondeExtinction) {
    MoteurFactice banc;
    auto sortie = banc.sortie("G");
    banc.allume("salon", {sortie});
    // Closing an output takes the member through its closing phase; hold the lighting there.
    sortie->porteOuvre = std::make_shared<Porte>();
    auto prepare = std::make_shared<Porte>();
    auto extinction = banc.lanceCommande(banc.moteur->eteins(salon));
    auto rallume = banc.allume("salon", {banc.sortie("N")}, prepare);
    ASSERT_TRUE(extinction->finie());
    ASSERT_FALSE(rallume->finie()); // lighting anew, held in its preparation
    CaptureJournal journal;
    // This turn-off meets the second lighting, not the first: it must cancel it, so that the last
    // request of the user wins.
    auto seconde = banc.lanceCommande(banc.moteur->eteins(salon));
    prepare->ouvre();
    banc.laisse();
    EXPECT_EQ(rallume->erreur(), ErreurAirPlay::annulee());
    EXPECT_TRUE(seconde->finie());
    EXPECT_TRUE(banc.etats.empty());
}

TEST(GroupeMoteurAllumage, VolumeEtPauseDemandesPendantLAllumage) {
    MoteurFactice banc;
    // Asked before any speaker is lit, so the pause must still apply to the outputs opened later.
    banc.lanceCommande(banc.moteur->pause());
    auto pilote = banc.sortie("G");
    auto refuse = banc.sortie("D");
    refuse->echecVolume = ErreurAirPlay::volumeNonApplique();
    pilote->volume = 0.3;
    // The left output is open and the right one held when the volume is asked for: the change
    // comes too late for the opening context of the left.
    refuse->porteOuvre = std::make_shared<Porte>();
    auto issue = banc.allume("salon", {pilote, refuse});
    banc.lanceCommande(banc.moteur->regleVolume(0.8, salon));
    CaptureJournal journal;
    refuse->porteOuvre->ouvre();
    banc.laisse();
    ASSERT_TRUE(issue->finie());
    EXPECT_NE(journal.texte().find("« D » : volume demandé pendant l'allumage non appliqué ("), std::string::npos);
    // The volume asked meanwhile goes out once both are open, to the refusing output too, and its
    // refusal doesn't stop what follows. The last two calls come from the pause: the lightings
    // above, made without one, don't log them.
    EXPECT_EQ(banc.appels, (Appels{"ouvre G", "ouvre D", "volume G 0.800000", "volume D 0.800000", "vide G",
                                   "vide D"}));
    // One output refused: the volume read at opening stays published.
    EXPECT_EQ(banc.etat("salon"), EtatEnceinte::allumee(0.3));
}

TEST(GroupeMoteurAllumage, EteinsDUneEnceinteInconnueNePublieRien) {
    MoteurFactice banc;
    // With no entry for the speaker, the turn-off ends at once and mustn't create one.
    auto extinction = banc.lanceCommande(banc.moteur->eteins(salon));
    EXPECT_TRUE(extinction->finie());
    EXPECT_TRUE(banc.etats.empty());
}

} // namespace
