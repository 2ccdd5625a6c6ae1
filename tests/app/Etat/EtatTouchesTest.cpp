// The volume keys on the central state, over a key source the test drives: when the keys are taken and why
// not, the listener's refusals and abandons, the heartbeat, the re-check of the display, the skip of a
// speaker that refused a volume, and what a press does to the rooms.

#include "tests/app/Etat/BancEtat.hpp"

#include <chrono>

namespace AuralinTests {
namespace {

using namespace std::chrono_literals;
using Auralin::AppuiTouche;
using Auralin::EvenementTouche;
using Auralin::ProblemeTouches;
using Auralin::RefusTouches;
using Auralin::ToucheVolume;

class EtatTouches : public BancEtat {
protected:
    // The option on, a room playing at 0.25, the followed app playing.
    void SetUp() override {
        BancEtat::SetUp();
        cree({{"touchesVolume", true}});
        vue(salon, "Salon", EtatEnceinte::allumee(0.25));
        etat->lectureEnCours.regle(true);
    }
    // A key pressed, repeated `repetitions` times while held, then released, as the source reports it.
    void appuie(ToucheVolume touche, int repetitions = 0) {
        source.surEvenement({touche, EvenementTouche::Sens::enfoncee, false, false, false});
        for (int i = 0; i < repetitions; ++i)
            source.surEvenement({touche, EvenementTouche::Sens::enfoncee, true, false, false});
        source.surEvenement({touche, EvenementTouche::Sens::relachee, false, false, false});
        temps.avance(0s);
    }
    std::vector<std::string> lignesTouches() {
        std::vector<std::string> choisies;
        for (const auto& ligne : nouvellesLignes())
            if (ligne.find("touches de volume : ") != std::string::npos) choisies.push_back(ligne);
        return choisies;
    }

    const Id salon{"salon"};
    const Id cuisine{"cuisine"};
};

// Taken only while everything holds, left with the first reason that applies; the source holds the keys
// only while taken under a fresh heartbeat.
TEST_F(EtatTouches, LesTouchesSontPrisesTantQueLaSourceJoueEtUnePieceSeRegle) {
    etat->lanceTouches();
    temps.avance(0s);
    EXPECT_TRUE(etat->ecouteTouchesActive());
    EXPECT_TRUE(etat->touchesPrises());
    EXPECT_EQ(lignesTouches(),
              (std::vector<std::string>{
                  "touches de volume : prises par Auralin (1 pièce(s) allumée(s) réglable(s), la "
                  "source joue)",
                  "touches de volume : option cochée, écoute active au lancement"}));
    temps.avance(5s); // the heartbeat keeps the hold fresh
    EXPECT_TRUE(source.doitRetenir());

    etat->lectureEnCours.regle(false);
    temps.avance(0s);
    EXPECT_FALSE(etat->touchesPrises());
    EXPECT_FALSE(source.doitRetenir());
    EXPECT_EQ(lignesTouches(),
              std::vector<std::string>{"touches de volume : laissées au système (la source ne joue pas)"});

    etat->lectureEnCours.regle(true);
    temps.avance(0s);
    EXPECT_TRUE(etat->touchesPrises());
    nouvellesLignes();
    publie(salon, EtatEnceinte::eteinte());
    temps.avance(0s);
    EXPECT_EQ(lignesTouches(),
              std::vector<std::string>{"touches de volume : laissées au système (aucune pièce "
                                       "allumée)"});
    publie(salon, EtatEnceinte::allumee(0.25));
    temps.avance(0s);
    EXPECT_TRUE(source.doitRetenir());

    // Toggled on while listening: nothing at all; off: the source is let go.
    nouvellesLignes();
    etat->regleTouchesVolume(true);
    EXPECT_TRUE(nouvellesLignes().empty());
    etat->regleTouchesVolume(false);
    temps.avance(0s);
    EXPECT_EQ(arrets, 1);
    EXPECT_FALSE(etat->ecouteTouchesActive());
    EXPECT_FALSE(etat->touchesPrises());
    EXPECT_FALSE(preferences->touchesVolume());
}

// Each refusal of the source turns the option off with its own reason under the option's line.
TEST_F(EtatTouches, UnRefusDeLaSourceDecocheLOptionAvecSaRaison) {
    const struct {
        RefusTouches refus;
        ProblemeTouches probleme;
        const char* ligne;
    } cas[] = {
        {{RefusTouches::Cause::sessionSansX11, ""},
         ProblemeTouches::sessionSansX11,
         "ATTENTION touches de volume : le système refuse l'écoute des touches (pas d'affichage X11 dans "
         "cette "
         "session) ; option décochée, raison montrée sous la ligne du menu"},
        {{RefusTouches::Cause::touchesTenues, "XF86AudioMute"},
         ProblemeTouches::ecouteRefusee,
         "ATTENTION touches de volume : le système refuse l'écoute des touches (un autre programme tient les "
         "touches : XF86AudioMute) ; option décochée, raison montrée sous la ligne du menu"},
    };
    for (const auto& c : cas) {
        refus = c.refus;
        preferences->regleTouchesVolume(true);
        nouvellesLignes();
        etat->regleTouchesVolume(true);
        EXPECT_FALSE(preferences->touchesVolume());
        EXPECT_EQ(etat->problemeTouches(), c.probleme);
        EXPECT_FALSE(etat->ecouteTouchesActive());
        EXPECT_EQ(lignesTouches(), std::vector<std::string>{c.ligne});
    }
    // Turned on again once the keys are free: the reason goes.
    refus.reset();
    etat->regleTouchesVolume(true);
    EXPECT_EQ(etat->problemeTouches(), std::nullopt);
    EXPECT_TRUE(etat->ecouteTouchesActive());
}

// The keys moved under the listener: taken back five times within 10 s, given up at the sixth; a source that
// gives up by itself (the display went away) turns the option off too.
TEST_F(EtatTouches, LaSourcePerdueOuDesactiveeEnBoucleRendLesTouches) {
    etat->lanceTouches();
    temps.avance(0s);
    nouvellesLignes();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(source.surDesactivation(), i < 5);
        temps.avance(1s);
    }
    const auto lignesVues = lignesTouches();
    ASSERT_EQ(lignesVues.size(), 6u);
    EXPECT_EQ(lignesVues[4],
              "touches de volume : écoute désactivée par le système (clavier changé), réactivée");
    EXPECT_TRUE(
        lignesVues[5].starts_with("ATTENTION touches de volume : écoute désactivée par le système (clavier "
                                  "changé) plus de 5 fois en 10 s"));
    EXPECT_EQ(etat->problemeTouches(), ProblemeTouches::desactiveeEnBoucle);
    EXPECT_EQ(arrets, 1);
    EXPECT_FALSE(preferences->touchesVolume());

    etat->regleTouchesVolume(true);
    source.surAbandon({RefusTouches::Cause::connexionPerdue, ":0"});
    temps.avance(0s);
    EXPECT_EQ(etat->problemeTouches(), ProblemeTouches::connexionPerdue);
    EXPECT_FALSE(etat->ecouteTouchesActive());
    EXPECT_FALSE(preferences->touchesVolume());
    EXPECT_EQ(arrets, 2);
}

// Turned on without a display, the option waits for one: it comes on by itself when the display answers, the
// window's request ends the wait at once (granted, or refused with its reason), and closing the window gives it
// up.
TEST_F(EtatTouches, SansAffichageLOptionAttendQuOnLaDemandeOuLAbandonne) {
    using Auralin::AutorisationAccessibilite;
    const auto attend = [&] {
        preferences->regleTouchesVolume(false);
        affichage = false;
        refus.reset();
        nouvellesLignes();
        etat->regleTouchesVolume(true);
        EXPECT_EQ(etat->accessibilite(), AutorisationAccessibilite::enAttente);
        EXPECT_FALSE(preferences->touchesVolume());
        EXPECT_EQ(lignesTouches(),
                  std::vector<std::string>{"touches de volume : affichage X11 injoignable ; option laissée décochée, "
                                           "fenêtre d'explication, affichage relu chaque seconde"});
    };

    // The display answers: within the second, the keys are taken and the option is on.
    attend();
    temps.avance(1500ms);
    affichage = true;
    temps.avance(500ms);
    EXPECT_EQ(etat->accessibilite(), AutorisationAccessibilite::accordee);
    EXPECT_TRUE(etat->ecouteTouchesActive());
    EXPECT_TRUE(preferences->touchesVolume());
    EXPECT_EQ(lignesTouches().back(), "touches de volume : affichage X11 joignable ; option cochée, écoute active");
    etat->regleTouchesVolume(false);

    const struct {
        bool affichage;
        std::optional<RefusTouches> refus;
        AutorisationAccessibilite accessibilite;
        std::optional<ProblemeTouches> probleme;
        std::vector<std::string> lignes;
    } demandes[] = {
        {true,
         std::nullopt,
         AutorisationAccessibilite::accordee,
         std::nullopt,
         {"touches de volume : saisie des touches demandée à l'affichage X11 (joignable)",
          "touches de volume : prises par Auralin (1 pièce(s) allumée(s) réglable(s), la source joue)",
          "touches de volume : touches saisies ; option cochée, écoute active"}},
        {true,
         RefusTouches{RefusTouches::Cause::touchesTenues, "XF86AudioMute"},
         AutorisationAccessibilite::accordee,
         ProblemeTouches::ecouteRefusee,
         {"touches de volume : saisie des touches demandée à l'affichage X11 (joignable)",
          "ATTENTION touches de volume : le système refuse l'écoute des touches (un autre programme tient les "
          "touches : XF86AudioMute) ; option décochée, raison montrée sous la ligne du menu"}},
        {false,
         std::nullopt,
         AutorisationAccessibilite::nonAccordee,
         ProblemeTouches::sessionSansX11,
         {"touches de volume : saisie des touches demandée à l'affichage X11 (injoignable)",
          "ATTENTION touches de volume : le système refuse l'écoute des touches (pas d'affichage X11 dans cette "
          "session) ; option décochée, raison montrée sous la ligne du menu"}},
    };
    for (const auto& demande : demandes) {
        SCOPED_TRACE(demande.lignes.back());
        attend();
        affichage = demande.affichage;
        refus = demande.refus;
        etat->demandeAutorisationAccessibilite();
        EXPECT_EQ(etat->accessibilite(), demande.accessibilite);
        EXPECT_EQ(etat->problemeTouches(), demande.probleme);
        EXPECT_EQ(preferences->touchesVolume(), !demande.probleme);
        EXPECT_EQ(lignesTouches(), demande.lignes);
        // The wait is over: closing the window now changes nothing.
        etat->abandonneDemandeAccessibilite();
        EXPECT_EQ(etat->accessibilite(), demande.accessibilite);
        etat->regleTouchesVolume(false);
    }

    // Given up: no display that answers later turns the option on.
    attend();
    etat->abandonneDemandeAccessibilite();
    EXPECT_EQ(etat->accessibilite(), AutorisationAccessibilite::nonAccordee);
    EXPECT_EQ(lignesTouches(), std::vector<std::string>{"touches de volume : fenêtre fermée sans affichage X11 ; "
                                                        "option laissée décochée"});
    affichage = true;
    temps.avance(3s);
    EXPECT_FALSE(preferences->touchesVolume());
    EXPECT_FALSE(etat->ecouteTouchesActive());
    // Nor does the window's button, once the wait is over.
    etat->demandeAutorisationAccessibilite();
    EXPECT_FALSE(preferences->touchesVolume());
}

// The display is looked at every second while listening: once gone, the listener goes and the option is off.
TEST_F(EtatTouches, LAffichageDisparuEstVuDansLaSeconde) {
    etat->lanceTouches();
    temps.avance(3s);
    affichage = false;
    temps.avance(999ms);
    EXPECT_TRUE(etat->ecouteTouchesActive());
    temps.avance(1ms);
    EXPECT_FALSE(etat->ecouteTouchesActive());
    EXPECT_FALSE(preferences->touchesVolume());
    EXPECT_EQ(etat->accessibilite(), Auralin::AutorisationAccessibilite::nonAccordee);
    EXPECT_EQ(lignesTouches().back(),
              "ATTENTION touches de volume : affichage X11 perdu ; écoute détruite, option "
              "décochée, les touches vont au système");
}

// A speaker that refused a volume is skipped for 10 s: the only room, the keys go to the system meanwhile and
// come back by themselves.
TEST_F(EtatTouches, UnRefusDeVolumeLaissePasserLesTouchesDixSecondes) {
    etat->lanceTouches();
    temps.avance(0s);
    envoi->repond(Operation::regleVolume, AuralinAirPlay::ErreurAirPlay::volumeNonApplique());
    etat->regleVolume(salon, 0.3);
    temps.avance(0s);
    EXPECT_FALSE(etat->touchesPrises());
    temps.avance(5s);
    etat->noteRefusVolume(salon); // a second refusal restarts the 10 s
    temps.avance(9999ms);
    EXPECT_FALSE(etat->touchesPrises());
    temps.avance(1ms);
    EXPECT_TRUE(etat->touchesPrises());
    const auto vues = lignesTouches();
    EXPECT_EQ(std::count(vues.begin(), vues.end(),
                         "touches de volume : « Salon » retentée 10.0 seconds après son refus de volume"),
              1);
    EXPECT_NE(
        std::find(vues.begin(), vues.end(),
                  "touches de volume : laissées au système (aucune pièce allumée dont le volume se règle : "
                  "réglage refusé depuis moins de 10.0 seconds)"),
        vues.end());
}

// A press reaches the rooms: the level to the sender, the record for the indicator, the line with its points.
TEST_F(EtatTouches, UnAppuiRegleLesPiecesEtSeNote) {
    etat->lanceTouches();
    temps.avance(0s);
    nouvellesLignes();
    appuie(ToucheVolume::plus, 1); // held: the repeat starts from the level just asked for
    temps.avance(1s);
    EXPECT_EQ(envois(salon), (std::vector<double>{0.3125, 0.375}));
    ASSERT_TRUE(etat->dernierReglageTouches());
    EXPECT_EQ(etat->dernierReglageTouches()->numero, 2);
    EXPECT_EQ(etat->dernierReglageTouches()->niveau, 0.375);
    EXPECT_EQ(lignesTouches(), (std::vector<std::string>{
                                   "touches de volume : + 1/16 : « Salon » 0.2500 → 0.3125",
                                   "touches de volume : + 1/16 (répétition) : « Salon » 0.3125 → 0.3750"}));
    EXPECT_EQ(preferences->volumeDe(salon), 0.375);
}

// Mute keeps each room's level out of the retained room; a room switched on meanwhile is muted with the
// others, and the next mute brings every room back to its level from before.
TEST_F(EtatTouches, LeMuetSurviveAUnChangementDePieces) {
    etat->lanceTouches();
    etat->regleVolume(salon, 0.25);
    temps.avance(1s);
    appuie(ToucheVolume::muet, 3); // a held mute key does nothing more
    temps.avance(1s);
    publie(salon, EtatEnceinte::allumee(0));
    EXPECT_EQ(preferences->volumeDe(salon), 0.25);
    EXPECT_TRUE(etat->muetTouches());

    vue(cuisine, "Cuisine", EtatEnceinte::allumee(0.5));
    EXPECT_FALSE(etat->muetTouches());
    nouvellesLignes();
    appuie(ToucheVolume::muet);
    temps.avance(1s);
    EXPECT_EQ(lignesTouches(),
              std::vector<std::string>{
                  "touches de volume : muet de tout (1 pièce(s) déjà muette(s) gardent leur niveau "
                  "d'avant) : « Cuisine » 0.5000 → 0.0000, « Salon » 0.0000 → 0.0000"});
    publie(cuisine, EtatEnceinte::allumee(0));
    EXPECT_EQ(etat->niveauxAvantMuet(), (std::unordered_map<Id, double>{{salon, 0.25}, {cuisine, 0.5}}));

    appuie(ToucheVolume::muet);
    temps.avance(1s);
    EXPECT_EQ(envois(salon).back(), 0.25);
    EXPECT_EQ(envois(cuisine).back(), 0.5);
    EXPECT_TRUE(etat->niveauxAvantMuet().empty());
    EXPECT_EQ(preferences->volumeDe(cuisine), 0.5);
    EXPECT_EQ(etat->dernierReglageTouches()->numero, 3);
}

} // namespace
} // namespace AuralinTests
