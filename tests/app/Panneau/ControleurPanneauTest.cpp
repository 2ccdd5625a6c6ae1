// The panel controller offscreen: where the panel goes without a tray, what closes it, the titled windows and
// the first-launch subjects, and screenshots of the windows in both languages.

#include "app/Etat/Etat.hpp"
#include "app/Etat/Texte.hpp"
#include "app/Panneau/ControleurIndicateur.hpp"
#include "app/Panneau/ControleurPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/FenetreSimple.hpp"
#include "app/Panneau/Mentions.hpp"
#include "app/Panneau/ModelePanneau.hpp"
#include "app/Panneau/PlacementPanneau.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// Drives a ControleurPanneau with real Qt windows and checks what follows in those windows, in the
// Etat it watches, in its last closing cause and in the lines it logs. Two kinds of time run side
// by side: temps_.avance runs the work posted to the executor, while QTest waits let Qt deliver
// its own events. The first fixture starts from an ordinary state and keeps the log. The second
// opens the panel and its menu on a preview scene. The tests outside the fixtures check the
// resource report and the loading of licence texts, which need no controller.
class Controleur : public testing::Test {
protected:
    // The order matters: Qt windows need the application object, and the controller takes a
    // reference to the state, which must exist first. The last step runs what both have posted, so
    // that each test starts from a settled controller.
    void SetUp() override {
        AuralinTests::applicationQt();
        etat_ = Etat::cree(temps_.executeur(), std::make_shared<AuralinTests::EnvoiAudioDoublure>(),
                           Preferences::apercu(temps_.executeur()), {}, [](const std::string&) {});
        controleur_ = std::make_unique<ControleurPanneau>(
            *etat_, temps_.executeur(), [this](const std::string& ligne) { journal_.push_back(ligne); },
            [] { return RechercheMisesAJour::indisponible; }, [] {});
        temps_.avance(0s);
    }

    // Compares whole lines, so any change to the wording of a logged message breaks the tests that
    // look for it.
    bool journalContient(const std::string& ligne) const {
        return std::find(journal_.begin(), journal_.end(), ligne) != journal_.end();
    }

    // The declaration order is also a lifetime rule. Members are destroyed from last to first, so
    // the controller goes before the journal its callback writes to, the state it refers to and
    // the executor they run on.
    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::shared_ptr<Etat> etat_;
    std::vector<std::string> journal_;
    std::unique_ptr<ControleurPanneau> controleur_;
};

TEST_F(Controleur, sansIconeActiveeLePanneauVaEnHautADroiteEtSeFermeParEchapOuLIcone) {
    EXPECT_EQ(controleur_->iconeAttenuee(), true); // no room on: the sound plays here
    controleur_->ouvre();
    ASSERT_TRUE(controleur_->ouvert());
    FenetreFlottante& panneau = *controleur_->panneau();
    const QRect zone = QGuiApplication::primaryScreen()->availableGeometry();
    // The panel keeps 12 pixels from the right edge of the available area and none from the top.
    // With an area 800 wide starting at 0 and a panel 344 wide, x is 0 + 800 - 12 - 344 = 444.
    EXPECT_EQ(panneau.geometry().topLeft(), QPoint(zone.x() + zone.width() - 12 - panneau.width(), zone.y()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panneau)); // it takes the keyboard

    QTest::keyClick(&panneau, Qt::Key_Escape);
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::echap);

    controleur_->bascule(QPoint(100, 0));
    EXPECT_TRUE(controleur_->ouvert());
    EXPECT_EQ(controleur_->panneau(), &panneau); // the same window again
    // Activated at the pointer (no tray geometry offscreen): the panel's top edge is at the pointer.
    EXPECT_EQ(panneau.geometry().topLeft(), QPoint(100, std::max(zone.y(), 0)));
    // The same call that opened the panel now closes it, and the cause recorded is the icon,
    // replacing the Escape of the first closing.
    controleur_->bascule(QPoint(100, 0));
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::icone);
}

TEST_F(Controleur, unClicDansUneAutreFenetreDuProgrammeFermeLePanneauEtLeClicPasse) {
    // This window has to come first: showing a titled window closes the panel, so in the other
    // order there would be no open panel left to click away from.
    controleur_->montreMisesAJourIndisponibles();
    FenetreSimple& autre = *controleur_->misesAJour();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&autre));
    controleur_->ouvre();
    QTest::mouseClick(controleur_->panneau(), Qt::LeftButton, {}, QPoint(20, 20)); // inside: stays open
    EXPECT_TRUE(controleur_->ouvert());
    QTest::mouseClick(&autre, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::clicFenetre);
}

TEST_F(Controleur, lesFenetresTitreesSOuvrentUneFoisFermentLePanneauEtReturnLesFerme) {
    controleur_->ouvre();
    controleur_->montreMentions();
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::geste);
    FenetreSimple* mentions = controleur_->mentions();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mentions));
    EXPECT_EQ(mentions->objectName(), "panneau.mentions");
    EXPECT_EQ(mentions->width(), 600);
    // The count in this line comes from the licence files read at run time, so the test also needs
    // every one of them to be found and readable.
    EXPECT_TRUE(journalContient("mentions légales : fenêtre ouverte (licences 13/13 lues)"));
    QTest::keyClick(mentions, Qt::Key_Return);
    // Return hides the window without destroying it, which is why the pointer can still be used
    // here and compared again below.
    EXPECT_FALSE(mentions->isVisible());
    controleur_->montreMentions();
    EXPECT_EQ(controleur_->mentions(), mentions); // the same window again

    controleur_->montreMisesAJourIndisponibles();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controleur_->misesAJour()));
    EXPECT_TRUE(journalContient("mises à jour : fenêtre « pas encore disponibles » ouverte"));
    QTest::keyClick(controleur_->misesAJour(), Qt::Key_Return);
    EXPECT_FALSE(controleur_->misesAJour()->isVisible());
}

TEST_F(Controleur, lesTouchesEnAttenteOuvrentLeurFenetreQuiSeFermeSeuleQuandElleNeManquePlus) {
    // Only the state changes here; the test never asks for the window. The controller reacts to
    // the new value once the executor has run.
    etat_->accessibilite.regle(AutorisationAccessibilite::enAttente);
    temps_.avance(0s);
    // There is no first-launch window until a subject first needs one, so the pointer is checked
    // before it is used.
    ASSERT_NE(controleur_->premierLancement(), nullptr);
    EXPECT_TRUE(controleur_->premierLancement()->isVisible());
    EXPECT_TRUE(journalContient("premier lancement : fenêtre ouverte depuis le panneau (touches de volume, "
                                "autorisation Accessibilité attendue)"));
    etat_->accessibilite.regle(AutorisationAccessibilite::accordee);
    temps_.avance(0s);
    EXPECT_FALSE(controleur_->premierLancement()->isVisible());
    EXPECT_TRUE(journalContient("premier lancement : fenêtre fermée seule (touches de volume, autorisation "
                                "Accessibilité attendue : ne manque plus)"));
}

TEST_F(Controleur, leBoutonDesTouchesLesDemandeEtFermerLaFenetreAbandonneLAttente) {
    // No X11 display: the option waits for one, and its window says why.
    etat_->touchesDisponibles = [] { return false; };
    // Turns the option on, checks that the wait has begun and hands back the window it opened. A
    // lambda that returns a value cannot use ASSERT, so the checks inside do not stop the test and
    // the caller has to check the pointer itself.
    const auto attend = [&] {
        etat_->regleTouchesVolume(true);
        temps_.avance(0s);
        EXPECT_EQ(etat_->accessibilite(), AutorisationAccessibilite::enAttente);
        FenetreSimple* fenetre = controleur_->premierLancement();
        EXPECT_TRUE(fenetre && QTest::qWaitForWindowExposed(fenetre));
        return fenetre;
    };

    // Its button asks the display at once: still none, so the wait ends refused, with the reason shown under
    // the option's line; the window goes.
    FenetreSimple* fenetre = attend();
    ASSERT_NE(fenetre, nullptr);
    // The view is the first child of the window's content item, and the button is found below it
    // by its objectName. Renaming the button in the QML breaks this lookup.
    QQuickItem* bouton =
        fenetre->contentItem()->childItems().value(0)->findChild<QQuickItem*>("panneau.premierLancement.bouton");
    ASSERT_NE(bouton, nullptr);
    // A point 20 pixels inside the button is converted to scene coordinates, which are what a
    // click sent to the window expects.
    QTest::mouseClick(fenetre, Qt::LeftButton, {}, bouton->mapToScene(QPointF(20, 20)).toPoint());
    temps_.avance(0s);
    EXPECT_FALSE(fenetre->isVisible());
    // A refusal leaves three marks: the authorisation goes back to not granted, the reason is
    // kept, and the preference is off again.
    EXPECT_EQ(etat_->accessibilite(), AutorisationAccessibilite::nonAccordee);
    EXPECT_EQ(etat_->problemeTouches(), ProblemeTouches::sessionSansX11);
    EXPECT_FALSE(etat_->preferences().touchesVolume());

    // Closed while waiting: the wait is given up, and no display looked at any more turns the option on.
    ASSERT_EQ(attend(), fenetre);
    // Starting a new wait clears the reason left by the refusal before it.
    EXPECT_EQ(etat_->problemeTouches(), std::nullopt);
    fenetre->close();
    temps_.avance(0s);
    EXPECT_EQ(etat_->accessibilite(), AutorisationAccessibilite::nonAccordee);
    etat_->touchesDisponibles = [] { return true; };
    // The display is now reported as available, so a wait still running during these two seconds
    // would turn the option on.
    temps_.avance(2s);
    EXPECT_FALSE(etat_->preferences().touchesVolume());
    // The same line is logged on both paths, once when the button ended the first wait and once
    // when close() ended the second.
    EXPECT_EQ(std::count(journal_.begin(), journal_.end(),
                         "premier lancement : fenêtre fermée (touches de volume, autorisation Accessibilité attendue)"),
              2);
}

TEST_F(Controleur, leReseauFermeSansEnceinteNeRevientPasSeulMaisSurDemande) {
    etat_->attenteReseauFinie.regle(true);
    // The second argument tells whether the window was asked for. With false it still opens this
    // first time, but not once it has been closed, as the next calls show.
    controleur_->montre(SujetPremierLancement::reseauLocal(), false);
    FenetreSimple* fenetre = controleur_->premierLancement();
    ASSERT_NE(fenetre, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre));
    // Its button closes it: nothing grants the network here.
    QQuickItem* bouton =
        fenetre->contentItem()->childItems().value(0)->findChild<QQuickItem*>("panneau.premierLancement.bouton");
    ASSERT_NE(bouton, nullptr);
    QTest::mouseClick(fenetre, Qt::LeftButton, {}, bouton->mapToScene(QPointF(20, 20)).toPoint());
    EXPECT_FALSE(fenetre->isVisible());
    controleur_->montre(SujetPremierLancement::reseauLocal(), false);
    EXPECT_FALSE(fenetre->isVisible());
    // With true the window comes back even though it was closed before.
    controleur_->montre(SujetPremierLancement::reseauLocal(), true);
    EXPECT_TRUE(fenetre->isVisible());
    // The capture has no window on Linux.
    fenetre->close();
    // This subject shows nothing even on request, so the window just closed stays hidden.
    controleur_->montre(SujetPremierLancement::ecoute(false), true);
    EXPECT_FALSE(fenetre->isVisible());
}

TEST_F(Controleur, laPastilleNeSeNoteQuAuChangement) {
    // The dot is already off at the start, so this call must log nothing. Of the four values
    // false, true, true, false, just the third and the last differ... in effect, one change sets
    // the dot and one removes it.
    controleur_->noteMiseAJourEnAttente(false);
    controleur_->noteMiseAJourEnAttente(true);
    controleur_->noteMiseAJourEnAttente(true);
    controleur_->noteMiseAJourEnAttente(false);
    // The whole journal is compared, so this also requires that building the controller logs
    // nothing.
    EXPECT_EQ(journal_, (std::vector<std::string>{"mises à jour : pastille posée", "mises à jour : pastille retirée"}));
}

TEST_F(Controleur, ouvrirLePanneauMasqueLIndicateur) {
    ReglageTouches reglage;
    reglage.numero = 1;
    reglage.noms = {"Salon"};
    // Publishing a volume change made with the keys is enough to bring up the indicator when the
    // executor next runs.
    etat_->dernierReglageTouches.regle(reglage);
    temps_.avance(0s);
    ASSERT_TRUE(controleur_->indicateur().visible());
    controleur_->ouvre();
    // Nothing is advanced between opening the panel and this check, so the indicator must be
    // hidden within ouvre() itself.
    EXPECT_FALSE(controleur_->indicateur().visible());
    // Only the start of the line is matched, which leaves the rest of its wording free.
    EXPECT_TRUE(std::any_of(journal_.begin(), journal_.end(),
                            [](const std::string& l) { return l.starts_with("indicateur de volume : effacé"); }));
}

// The panel of a preview scene, opened, with its options menu.
class ControleurScene : public testing::Test {
protected:
    // Builds the controller on a given scene and leaves the panel active with its menu showing.
    // The scene must run on the executor of temps_, or advancing the time would not reach it.
    // Before a second call in one test, controleur_ must be reset, because replacing etat_ can
    // destroy the state the old controller still refers to.
    void ouvre(std::shared_ptr<Etat> etat) {
        AuralinTests::applicationQt();
        etat_ = std::move(etat);
        controleur_ = std::make_unique<ControleurPanneau>(
            *etat_, temps_.executeur(), [](const std::string&) {}, [] { return RechercheMisesAJour::lancee; },
            [] {});
        temps_.avance(0s);
        controleur_->ouvre();
        temps_.avance(0s);
        ASSERT_TRUE(QTest::qWaitForWindowActive(controleur_->panneau()));
        controleur_->modele().regleMenuOuvert(true);
        temps_.avance(0s);
        // The menu window is created at its first opening, so it can be checked only after the
        // model has been told to open it.
        ASSERT_NE(controleur_->menu(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controleur_->menu()));
        // The offscreen platform activates every window it shows; the menu never asks for the keyboard.
        EXPECT_TRUE(controleur_->menu()->flags() & Qt::WindowDoesNotAcceptFocus);
        rendLeClavierAuPanneau();
    }

    // Activation arrives through window events, so asking for it is not enough: the wait makes
    // sure the panel has it before a test goes on.
    void rendLeClavierAuPanneau() {
        controleur_->panneau()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controleur_->panneau()));
    }

    // How far the menu's bottom edge sits above the panel's.
    int ecartDesBas() const {
        // QRect::bottom() is one less than the real edge, but it is on both sides and cancels out.
        // A panel bottom of 499 and a menu bottom of 459 give 40.
        return controleur_->panneau()->geometry().bottom() - controleur_->menu()->geometry().bottom();
    }

    AuralinTests::TempsVirtuel temps_{AuralinTests::TempsVirtuel::Dehors::aucun};
    std::shared_ptr<Etat> etat_;
    std::unique_ptr<ControleurPanneau> controleur_;
};

TEST_F(ControleurScene, leMenuSeCaleAuDessusDuBasDuPanneauQuandIlTientSinonIlPendEnDessous) {
    ouvre(Etat::apercuRefus(temps_.executeur()));
    const QRect panneau = controleur_->panneau()->geometry();
    const QRect menu = controleur_->menu()->geometry();
    // Makes sure the scene is really the case under test, a menu that fits with 40 pixels left
    // below it. A panel 400 high and a menu 300 high leave 60, which passes.
    ASSERT_GE(panneau.height() - 40 - menu.height(), 0);
    EXPECT_EQ(ecartDesBas(), 40);
    EXPECT_EQ(menu.right(), panneau.right() - 10);
    EXPECT_EQ(menu.width(), 284);
}

TEST_F(ControleurScene, unMenuTropHautPendDepuisHuitPointsAuDessusDuBasDuPanneau) {
    ouvre(Etat::apercuRienNeJoue(temps_.executeur()));
    const QRect panneau = controleur_->panneau()->geometry();
    const QRect menu = controleur_->menu()->geometry();
    // The opposite condition: this scene's panel must be too short for its menu, or the placement
    // below would not apply.
    ASSERT_LT(panneau.height() - 40 - menu.height(), 0);
    // Adding 1 turns QRect's last row into the real bottom edge. A panel at 0 that is 300 high has
    // its bottom() at 299, so the menu starts at 300 - 8 = 292.
    EXPECT_EQ(menu.top(), panneau.bottom() + 1 - 8);
}

TEST_F(ControleurScene, echapEtUnClicDansLePanneauFermentDAbordLeMenu) {
    ouvre(Etat::apercuRefus(temps_.executeur()));
    FenetreFlottante& panneau = *controleur_->panneau();
    QTest::mouseClick(controleur_->menu(), Qt::LeftButton, {}, QPoint(5, 5)); // in the menu: both stay
    EXPECT_TRUE(controleur_->modele().menuOuvert());
    // The key goes to the panel, yet only the menu closes. It takes another Escape, further down,
    // to close the panel itself.
    QTest::keyClick(&panneau, Qt::Key_Escape);
    EXPECT_FALSE(controleur_->modele().menuOuvert());
    EXPECT_FALSE(controleur_->menu()->isVisible());
    EXPECT_TRUE(controleur_->ouvert());

    controleur_->modele().regleMenuOuvert(true);
    // Showing the menu again moved the activation to it on the offscreen platform, so the panel
    // takes it back before the click.
    rendLeClavierAuPanneau();
    QTest::mouseClick(&panneau, Qt::LeftButton, {}, QPoint(20, panneau.height() / 2));
    EXPECT_FALSE(controleur_->modele().menuOuvert());
    EXPECT_TRUE(controleur_->ouvert());

    QTest::keyClick(&panneau, Qt::Key_Escape);
    EXPECT_FALSE(controleur_->ouvert());
    EXPECT_EQ(controleur_->derniereFermeture(), ControleurPanneau::Fermeture::echap);
    // The menu never opens without the panel.
    controleur_->modele().regleMenuOuvert(true);
    EXPECT_FALSE(controleur_->modele().menuOuvert());

    // Opened again, the panel and its menu are the windows made at their first opening.
    FenetreFlottante* menu = controleur_->menu();
    controleur_->ouvre();
    controleur_->modele().regleMenuOuvert(true);
    EXPECT_EQ(controleur_->panneau(), &panneau);
    EXPECT_EQ(controleur_->menu(), menu);
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(ControleurScene, capturesDuPanneauEtDuMenuEnAnglaisEtEnFrancais) {
    for (const char* langue : {"en", "fr"}) {
        // The language is set before the scene is opened, so that the windows are built under it.
        setenv("LANGUAGE", langue, 1);
        ouvre(Etat::apercuRefus(temps_.executeur()));
        // This is real time, not the time of temps_: it lets Qt's event loop lay out and draw the
        // windows before the pictures are taken.
        QTest::qWait(200);
        AuralinTests::capture(*controleur_->panneau(), QStringLiteral("panneau-") + QLatin1String(langue));
        AuralinTests::capture(*controleur_->menu(), QStringLiteral("menu-") + QLatin1String(langue));
        // Every row shows its whole title, on a second line where a translation is long, inside its row.
        const QQuickItem* menu = controleur_->menu()->contentItem();
        for (const QQuickItem* titre : menu->findChildren<QQuickItem*>("titre")) {
            // The row is two levels above its title. Adding or removing a container between them
            // in the QML would measure the title against the wrong item.
            const QQuickItem* ligne = titre->parentItem()->parentItem();
            EXPECT_FALSE(titre->property("truncated").toBool()) << langue;
            // The title's bottom edge is converted to the row's coordinates. A title 34 high
            // placed 5 below the top of its row ends at 39, which fits a row 44 high.
            EXPECT_LE(titre->mapToItem(ligne, QPointF(0, titre->height())).y(), ligne->height()) << langue;
            EXPECT_LE(titre->property("contentWidth").toReal(), titre->width()) << langue;
        }
        // The controller must go before the next pass replaces the state it refers to.
        controleur_.reset();
    }
    unsetenv("LANGUAGE");
}

TEST_F(ControleurScene, capturesDeLaCarteSansPieceQuandUnRecepteurNAnnonceQueAirPlay1) {
    for (const char* langue : {"en", "fr"}) {
        setenv("LANGUAGE", langue, 1);
        auto etat = Etat::apercuPremierLancement(temps_.executeur());
        // Set before the state is moved into ouvre(), since this pointer is empty afterwards, and
        // so that the panel opens with the receiver already known.
        etat->recepteursAirPlay1Seul.regle({"Cuisine"});
        ouvre(std::move(etat));
        QTest::qWait(200);
        AuralinTests::capture(*controleur_->panneau(), QStringLiteral("panneau-airplay1-") + QLatin1String(langue));
        controleur_.reset();
    }
    unsetenv("LANGUAGE");
}

TEST(Ressources, leRapportDeDemarrageCompteCeQueLeProgrammePorte) {
    AuralinTests::applicationQt();
    // These counts describe what the program carries, so adding a drawing, a language or a licence
    // means updating this line.
    EXPECT_EQ(ControleurPanneau::ressources(), "dessins 11/11, langues en, fr, licences 13/13, icône de l'app présente");
    // Languages in order, "aucune" when no text table loads.
    EXPECT_EQ(ControleurPanneau::rapportRessources(11, {"fr", "en"}, 13, 13, true),
              "dessins 11/11, langues en, fr, licences 13/13, icône de l'app présente");
    // The total of 11 drawings comes from the function itself, while the total of licences is
    // passed in. An empty list of languages is written as a word, not left blank.
    EXPECT_EQ(ControleurPanneau::rapportRessources(3, {}, 0, 13, false),
              "dessins 3/11, langues aucune, licences 0/13, icône de l'app ABSENTE");
}

TEST(Mentions, unTexteAbsentIllisibleOuNonUtf8ManqueEtLesSautsDeLigneAuxBoutsPartent) {
    QTemporaryDir dossier;
    const std::filesystem::path chemin = dossier.path().toStdString();
    // The folder is still empty, so this first load serves only to list the expected names; a file
    // is then written for each of them.
    for (const auto& bibliotheque : Mentions::charge(chemin).bibliotheques)
        std::ofstream(chemin / (bibliotheque.nom + ".txt")) << "\n\n  Texte\n de licence \t\n\r\n";
    std::filesystem::remove(chemin / "libsoxr.txt");
    // Overwrites a good file with bytes that are not UTF-8: C3 announces a second byte between 80
    // and BF, and 28 is outside that range.
    std::ofstream(chemin / "ICU.txt", std::ios::binary) << "licence \xC3\x28";
    const Mentions mentions = Mentions::charge(chemin);
    EXPECT_EQ(mentions.licencesLues(), int(mentions.bibliotheques.size()) - 2);
    // Only line breaks are removed at the two ends. The two leading spaces stay, and so do the
    // space and the tab left once the final \n\r\n is gone.
    EXPECT_EQ(mentions.bibliotheques.at(0).texte, "  Texte\n de licence \t");
    for (const auto& bibliotheque : mentions.bibliotheques)
        EXPECT_EQ(bibliotheque.texte.has_value(), bibliotheque.nom != "libsoxr" && bibliotheque.nom != "ICU")
            << bibliotheque.nom;
    // The texts installed with the program are all there, and each is the licence itself: its copyright
    // notice first, then its terms in paragraphs that wrap to the window, none of the packaging's metadata.
    const Mentions installees = Mentions::charge(Mentions::dossierLicences());
    EXPECT_EQ(installees.licencesLues(), int(installees.bibliotheques.size()));
    for (const auto& bibliotheque : installees.bibliotheques) {
        const std::string& texte = *bibliotheque.texte;
        EXPECT_GT(texte.size(), 1000u) << bibliotheque.nom;
        for (const char* metadonnee : {"Format:", "Files:", "Files-Excluded:", "Upstream-Name:", "Source:"})
            EXPECT_EQ(texte.find(metadonnee), std::string::npos) << bibliotheque.nom << " : " << metadonnee;
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // text begins.
        EXPECT_TRUE(texte.rfind("Copyright", 0) == 0 || texte.rfind("Upstream Authors:", 0) == 0)
            << bibliotheque.nom;
        if (bibliotheque.licence == Mentions::Licence::mit) {
            // The phrase has to be found in one piece, so a hard line break left inside this
            // paragraph would make the check fail.
            EXPECT_NE(texte.find("to any person obtaining a copy of this software and associated documentation"),
                      std::string::npos)
                << bibliotheque.nom;
        }
    }
}

TEST_F(Controleur, laZoneDesLicencesDefileOuMontreToutOuCoupe) {
    controleur_->montreMentions();
    QQuickItem* vue = controleur_->mentions()->contentItem()->childItems().value(0);
    ASSERT_TRUE(vue);
    auto* zone = vue->findChild<QQuickItem*>(QStringLiteral("panneau.mentions.texte"));
    ASSERT_TRUE(zone);
    // Each case gives the two properties to set, then whether the area should take the full height
    // of its text. Only not scrolling with whole texts does so. Scrolling keeps 300 whatever the
    // second property says, and with both off the text is cut at 300.
    const struct {
        bool defile;
        bool entieres;
        bool hauteurEntiere;
    } cas[] = {{true, false, false}, {true, true, false}, {false, true, true}, {false, false, false}};
    for (const auto& c : cas) {
        vue->setProperty("defile", c.defile);
        vue->setProperty("entieres", c.entieres);
        const qreal contenu = zone->property("contentHeight").toReal();
        // The text must be taller than 300, otherwise the full height and the fixed height could
        // not be told apart.
        EXPECT_GT(contenu, 300) << c.defile << c.entieres;
        EXPECT_EQ(zone->height(), c.hauteurEntiere ? contenu : 300) << c.defile << c.entieres;
        EXPECT_EQ(zone->property("interactive").toBool(), c.defile) << c.defile << c.entieres;
    }
}

TEST_F(Controleur, capturesDesFenetresEnAnglaisEtEnFrancais) {
    // The second value goes between the picture's name and the two letters of its language, so a
    // dark picture in a language starting with "fr" is named mentions-sombre-fr.
    const std::pair<const char*, const char*> apparences[] = {{"claire", "-"}, {"sombre", "-sombre-"}};
    for (const auto& [apparence, suffixeApparence] : apparences)
        for (const auto langue : toutesLesLangues) {
            setenv("AURALIN_APPARENCE", apparence, 1);
            const QString suffixe =
                QString::fromLatin1(suffixeApparence) + QString::fromUtf8(valeurBrute(langue).data(), 2);
            Texte::enLangue(langue, [&] {
                // The old controller and its windows go first, and the new one makes its windows
                // under the language and appearance of this pass.
                controleur_.reset();
                controleur_ = std::make_unique<ControleurPanneau>(
                    *etat_, temps_.executeur(), [](const std::string&) {},
                    [] { return RechercheMisesAJour::indisponible; }, [] {});
                controleur_->montre(SujetPremierLancement::reseauLocal(), true);
                QTest::qWait(100);
                AuralinTests::capture(*controleur_->premierLancement(), "premier-lancement-reseau" + suffixe);
                controleur_->montre(SujetPremierLancement::accessibilite(), true);
                QTest::qWait(100);
                AuralinTests::capture(*controleur_->premierLancement(),
                                      "premier-lancement-touches" + suffixe);
                controleur_->montreMentions();
                QTest::qWait(100);
                AuralinTests::capture(*controleur_->mentions(), "mentions" + suffixe);
                controleur_->montreMisesAJourIndisponibles();
                QTest::qWait(100);
                AuralinTests::capture(*controleur_->misesAJour(), "mises-a-jour" + suffixe);
                // A receiver seen that announces AirPlay 1 only: the window names it instead of the network.
                etat_->recepteursAirPlay1Seul.regle({"Cuisine"});
                // The subject is the same as for the first picture; only the receiver set just
                // above changes what the window says.
                controleur_->montre(SujetPremierLancement::reseauLocal(), true);
                QTest::qWait(100);
                AuralinTests::capture(*controleur_->premierLancement(), "premier-lancement-airplay1" + suffixe);
                // The state is shared by all the passes. Without this, the next pass would name
                // the receiver in its network picture too.
                etat_->recepteursAirPlay1Seul.regle({});
            });
        }
    // The variable belongs to the whole process, so it is removed to keep the last appearance from
    // reaching later tests.
    unsetenv("AURALIN_APPARENCE");
}

} // namespace
