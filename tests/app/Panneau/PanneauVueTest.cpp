// The panel and its options menu offscreen over the preview scenes: what shows, where, and what a click does.

#include "tests/app/Panneau/ScenePanneau.hpp"

#include "app/Etat/Apercus.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QTest>

#include <cstdlib>

using namespace Auralin;

namespace {

// Qt gives no interface for a null item or for one without accessibility support. The empty string
// then makes the comparison fail instead of crashing the test.
QString nomAccessible(QQuickItem* item) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(item);
    return interface ? interface->text(QAccessible::Name) : QString();
}

class PanneauVue : public testing::Test {
protected:
    // This body runs after `ecran` has been constructed but before a test calls montre, which
    // builds the views, so the language is set in time for the English texts compared below.
    PanneauVue() { setenv("LANGUAGE", "en", 1); }
    // The environment belongs to the whole process, so the variable is removed after each test. It
    // is removed, not put back to a value it may have had before.
    ~PanneauVue() override { unsetenv("LANGUAGE"); }

    // The preview rooms have ids made of "apercu-" and their name, and a tile's name ends with
    // that id: "Salon" gives "panneau.piece.apercu-Salon". The result is null when the panel shows
    // no such tile, so tests that read its geometry must check it first.
    QQuickItem* tuile(const std::string& nom) { return ecran.element(QString::fromStdString("panneau.piece.apercu-" + nom)); }

    // Rooms that are all off, each with its own number in its name so that no two are alike. A
    // count of zero gives an empty list.
    std::vector<Piece> piecesEteintes(int nombre) {
        std::vector<Piece> pieces;
        for (int i = 0; i < nombre; ++i)
            pieces.push_back(Piece::factice("Pièce " + std::to_string(i), GenrePiece::homePod, EtatPiece::eteinte(), 0.3));
        return pieces;
    }

    // A state where Spotify plays and only the rooms vary. The rooms are taken by value and moved
    // on, so a caller can pass a temporary list.
    std::shared_ptr<Etat> avecPieces(std::vector<Piece> pieces) {
        ParametresApercu p;
        p.app = AppSuivie::spotify;
        p.lecture = true;
        p.pieces = std::move(pieces);
        return Etat::apercu(ecran.principal.executeur(), std::move(p));
    }

    // GoogleTest makes a new fixture for each test, so the windows, the recorded launches and the
    // count of closings start afresh every time.
    AuralinTests::ScenePanneau ecran;
};

TEST_F(PanneauVue, lesPiecesRefuseesEtLeurEnTete) {
    ecran.montre(Etat::apercuRefus(ecran.principal.executeur()));
    EXPECT_EQ(ecran.panneau->racine()->width(), 344);
    EXPECT_EQ(ecran.texte("panneau.titre"), QStringLiteral("Titre d'exemple"));
    EXPECT_EQ(ecran.texte("panneau.artiste"), QStringLiteral("Artiste d'exemple"));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.lecture")));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.suivant")));
    // The icon names what a click would do, not the current state: music is playing, so it shows
    // pause.
    EXPECT_EQ(ecran.element("panneau.lecture")->property("icone").toString(), QStringLiteral("pause"));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.ecouterSur")));
    // One room on: no count.
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.compteur")));
    EXPECT_EQ(ecran.texte("panneau.pied"), QStringLiteral("Other sounds stay on this computer"));
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.aucunePiece")));

    for (const char* nom : {"Atelier", "Bibliothèque", "Bureau", "Salon", "Cuisine", "Véranda"}) {
        QQuickItem* item = tuile(nom);
        // The assertion leaves the test on a missing tile, before its size is read through a null
        // pointer. The streamed name tells which room failed.
        ASSERT_TRUE(item) << nom;
        EXPECT_GE(item->height(), 48) << nom;
        // The tiles are 28 narrower than the 344 wide panel. The volume drag below relies on this
        // width to turn pixels into a level.
        EXPECT_EQ(item->width(), 316) << nom;
    }
    // Rooms that cannot be used are faded; the others are not.
    EXPECT_DOUBLE_EQ(tuile("Bureau")->opacity(), 0.55);
    EXPECT_DOUBLE_EQ(tuile("Salon")->opacity(), 0.55);
    EXPECT_DOUBLE_EQ(tuile("Atelier")->opacity(), 1);
    // Never an action to open the Home app.
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.piece.apercu-Atelier.action")));
}

TEST_F(PanneauVue, septPiecesEnListeLibreHuitDansUneListeDefilanteDe420) {
    ecran.montre(avecPieces(piecesEteintes(7)));
    const QQuickItem* liste = ecran.element("panneau.pieces");
    ASSERT_TRUE(liste);
    // Seven rows of 48 with six gaps of 8 make 336 + 48 = 384. That is under the 420 limit, so the
    // list takes its full height and does not scroll.
    EXPECT_EQ(liste->height(), 7 * 48 + 6 * 8);
    EXPECT_FALSE(liste->property("interactive").toBool());
    // Kept to compare with the panel's height once an eighth room is added.
    const int hauteurSept = ecran.panneau->tailleIdeale().height();

    ecran.etat->piecesFactices.regle(piecesEteintes(8));
    ecran.actualise();
    // Eight rooms need 8 × 48 + 7 × 8 = 440, which is over 420: the list stops at 420 and scrolls
    // its 440 of content. `liste` was looked up before the change and is read again here, so the
    // same item has to follow the new rooms.
    EXPECT_EQ(liste->height(), 420);
    EXPECT_TRUE(liste->property("interactive").toBool());
    EXPECT_EQ(liste->property("contentHeight").toReal(), 8 * 48 + 7 * 8);
    // The panel grows only by what the list gains, 420 − 384 = 36, not by a whole row and its gap.
    EXPECT_EQ(ecran.panneau->tailleIdeale().height(), hauteurSept + 420 - (7 * 48 + 6 * 8));

    // Twenty rooms would need 20 × 48 + 19 × 8 = 1112, and the height still holds at 420.
    ecran.etat->piecesFactices.regle(piecesEteintes(20));
    ecran.actualise();
    EXPECT_EQ(liste->height(), 420);
}

TEST_F(PanneauVue, sansPieceLaCarteQuiDitPourquoi) {
    ecran.montre(Etat::apercuPremierLancement(ecran.principal.executeur()));
    QQuickItem* carte = ecran.element("panneau.aucunePiece");
    ASSERT_TRUE(ecran.visible(carte));
    EXPECT_EQ(ecran.texte("panneau.aucunePiece.texte"), QStringLiteral("No speakers found"));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.reseauLocal")));
    EXPECT_GT(carte->height(), 48);
    // Left empty until the callback runs, so the comparison below also fails when the click
    // reaches nothing. The callback writes to this local by reference and must not be called after
    // the test's body ends.
    std::optional<SujetPremierLancement> sujet;
    ecran.modele.montrePremierLancement = [&](SujetPremierLancement s) { sujet = s; };
    ecran.clique("panneau.reseauLocal");
    EXPECT_EQ(sujet, SujetPremierLancement::reseauLocal());

    // Still looking: one line in a 48 high card, no button.
    ecran.etat->autorisationsFactices.regle(EtatAutorisations{});
    ecran.actualise();
    EXPECT_EQ(ecran.texte("panneau.aucunePiece.texte"), QStringLiteral("Looking for speakers…"));
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.reseauLocal")));
    // `carte` is the item found before the state changed, so this checks that the card shrinks
    // back once its button is gone.
    EXPECT_EQ(carte->height(), 48);
    // The header: Spotify without a track, commands still to be allowed.
    EXPECT_EQ(ecran.texte("panneau.titre"), QStringLiteral("Spotify"));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.lecture")));
}

TEST_F(PanneauVue, rienNeJoueLesRaccourcisEtLesPiecesQuiSAllument) {
    // The desktop entry is written before the views are built, so Spotify counts as installed from
    // their first look. The other apps have no entry in the scene's folder and count as missing.
    ecran.installe(AppSuivie::spotify);
    ecran.montre(Etat::apercuRienNeJoue(ecran.principal.executeur()));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.rienNeJoue")));
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.ecouterSur")));
    EXPECT_FALSE(ecran.visible(tuile("Bureau")));
    EXPECT_EQ(ecran.texte("panneau.pied"), QStringLiteral("No music playing"));

    QQuickItem* musique = ecran.element("panneau.app.musique");
    QQuickItem* spotify = ecran.element("panneau.app.spotify");
    ASSERT_TRUE(musique && spotify);
    EXPECT_DOUBLE_EQ(musique->opacity(), 0.45);
    EXPECT_DOUBLE_EQ(spotify->opacity(), 1);
    EXPECT_EQ(nomAccessible(musique), QStringLiteral("Music isn’t installed"));
    EXPECT_EQ(nomAccessible(spotify), QStringLiteral("Open Spotify"));
    // Positions are compared in scene coordinates, which holds whatever parents the shortcuts
    // have. Only the order from left to right matters: Spotify, Music, Podcasts.
    EXPECT_LT(ecran.position(spotify).x(), ecran.position(musique).x());
    EXPECT_LT(ecran.position(musique).x(), ecran.position(ecran.element("panneau.app.podcasts")).x());

    // A click on an app that isn't installed must do nothing at all: no launch is recorded and the
    // panel is not asked to close.
    ecran.clique("panneau.app.musique");
    EXPECT_TRUE(ecran.lancees.empty());
    EXPECT_EQ(ecran.fermetures, 0);
    ecran.clique("panneau.app.spotify");
    // The size is asserted before the first entry is read. The path comes from the opener that the
    // scene gives its model, which records it and starts nothing.
    ASSERT_EQ(ecran.lancees.size(), 1u);
    EXPECT_EQ(ecran.lancees[0].filename(), "spotify.desktop");
    EXPECT_EQ(ecran.fermetures, 1);

    // A room connecting shows the label and the rooms even with nothing playing.
    ecran.etat->modifieFactice(Piece::factice("Bureau", GenrePiece::paire, EtatPiece::eteinte()).id, std::nullopt,
                               EtatPiece::connexion());
    ecran.actualise();
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.ecouterSur")));
    EXPECT_TRUE(ecran.visible(tuile("Bureau")));
}

TEST_F(PanneauVue, unTapAllumeUnGlisserRegleLeVolume) {
    ecran.montre(Etat::apercuRefus(ecran.principal.executeur()));
    // A failed room taps back on; with two rooms on the label counts them.
    ecran.clique("panneau.piece.apercu-Cuisine");
    // The room does not come on within the click itself, so the state is polled: up to 20 rounds
    // of 10 ms, ending as soon as the count has a text. If it never comes, the loop still ends and
    // the comparison after it reports the failure.
    for (int i = 0; i < 20 && ecran.texte("panneau.compteur").isEmpty(); ++i) {
        QTest::qWait(10);
        ecran.actualise();
    }
    EXPECT_EQ(ecran.texte("panneau.compteur"), QStringLiteral("2 rooms"));

    std::vector<double> niveaux;
    // Replaces the panel's own action, so the levels are collected here instead of reaching the
    // state. It has to come after montre, which creates the panel that holds these actions.
    ecran.panneau->contenu().actions.regleVolume = [&](const Etat::Id& id, double niveau) {
        EXPECT_EQ(id.valeurBrute(), "apercu-Véranda");
        niveaux.push_back(niveau);
    };
    QQuickItem* veranda = tuile("Véranda");
    // The press lands at 100 from the tile's left edge and 24 down, the middle of a 48 high row.
    // The point is converted to window coordinates because the mouse events are sent to the
    // window.
    const QPoint depart = veranda->mapToScene(QPointF(100, 24)).toPoint();
    QTest::mousePress(&ecran.fenetrePanneau, Qt::LeftButton, {}, depart);
    // The pointer moves in several steps with the button held, as in a real drag, and drifts 2
    // pixels down, which must not disturb a horizontal drag.
    for (int dx : {10, 40, 79})
        QTest::mouseMove(&ecran.fenetrePanneau, depart + QPoint(dx, 2));
    QTest::mouseRelease(&ecran.fenetrePanneau, Qt::LeftButton, {}, depart + QPoint(79, 2));
    ASSERT_FALSE(niveaux.empty());
    // The level moves by the distance dragged over the tile's width, starting from the room's own
    // 0.5: 79 of 316 is a quarter, so it ends at 0.75. Where the press landed plays no part; a
    // level read from the pointer's position would be 179 / 316, about 0.57.
    EXPECT_NEAR(niveaux.back(), 0.5 + 79.0 / 316, 1e-9);
}

TEST_F(PanneauVue, leCaptureEchoueeEtLErreurDeLecture) {
    // The test keeps its own pointer to the state, so it can change it later while the views show
    // it. Both failures are set before montre and must appear from the first layout.
    auto etat = Etat::apercuRefus(ecran.principal.executeur());
    etat->captureFactice.regle(EtatCapture::echec(Apercus::echecSansSon()));
    etat->erreurEnEcoute.regle(ErreurEnEcoute::rienNeJoue());
    ecran.montre(etat);
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.echecCapture")));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.echecCapture.reglages")));
    EXPECT_TRUE(ecran.texte("panneau.echecCapture.message").contains(QStringLiteral("Spotify")));
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.erreurLecture")));
    // The capture failed while a room is on: the music stays here.
    EXPECT_EQ(ecran.texte("panneau.pied"), QStringLiteral("Music is playing on this computer"));

    // Another kind of capture failure offers no settings button, and clearing the listening error
    // takes its message away. Both changes reach the panel through the state alone, without
    // building it again.
    etat->captureFactice.regle(EtatCapture::echec(Apercus::echecPanne()));
    etat->erreurEnEcoute.regle(std::nullopt);
    ecran.actualise();
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.echecCapture.reglages")));
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.erreurLecture")));
}

TEST_F(PanneauVue, laPochetteSonBadgeEtLaLectureAilleurs) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(40, 60, 200));
    // The picture is encoded to PNG in memory, because the state carries the artwork as encoded
    // bytes, as a player would deliver it.
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    ParametresApercu p;
    p.app = AppSuivie::spotify;
    p.lecture = true;
    p.ailleurs = true;
    p.enEcoute = EtatEnEcoute::depuis(
        {AppEnEcoute::spotify, LectureEnEcoute::joue,
         MorceauEnEcoute{"Titre", "Artiste", std::nullopt,
                         PochetteEnEcoute(PochetteEnEcoute::Octets(octets.begin(), octets.end()), std::nullopt)},
         PilotageEnEcoute::refuse});
    // With its desktop entry and icon in place, Spotify has a picture to show as the badge.
    ecran.installe(AppSuivie::spotify);
    ecran.montre(Etat::apercu(ecran.principal.executeur(), std::move(p)));

    QQuickItem* cadre = ecran.element("panneau.pochette");
    ASSERT_TRUE(cadre);
    EXPECT_EQ(nomAccessible(cadre), QStringLiteral("Artwork"));
    const QQuickItem* badge = cadre->findChild<QQuickItem*>("badge");
    ASSERT_TRUE(ecran.visible(badge));
    // Over the artwork's bottom-right corner, 2 beyond the 58 frame.
    EXPECT_EQ(badge->x() + badge->width(), 60);
    EXPECT_EQ(badge->y() + badge->height(), 60);
    // Playing elsewhere replaces the artist; no commands for a refused control.
    EXPECT_EQ(ecran.texte("panneau.ailleurs"), QStringLiteral("Playing on another device"));
    EXPECT_FALSE(ecran.visible(ecran.element("panneau.lecture")));
    EXPECT_EQ(ecran.texte("panneau.pied"), QStringLiteral("On this computer"));
    // Saves pictures of both windows to look at; nothing is compared with them.
    ecran.capture(QStringLiteral("pochette-ailleurs"));
}

// A title and a room name that carry a direction override show it as a replacement mark, not as reversed
// text.
TEST_F(PanneauVue, lesTextesVenusDeDehorsNeSeRetournentPas) {
    ParametresApercu p;
    p.app = AppSuivie::spotify;
    p.lecture = true;
    p.enEcoute = EtatEnEcoute::depuis(
        {AppEnEcoute::spotify, LectureEnEcoute::joue,
         MorceauEnEcoute{"Titre\u202Eevil", "Artiste\u202Eevil", std::nullopt, std::nullopt},
         PilotageEnEcoute::autorise});
    p.pieces = {Piece::factice("Salon\u202Eevil", GenrePiece::homePod, EtatPiece::allumee(), 0.4)};
    ecran.montre(Etat::apercu(ecran.principal.executeur(), std::move(p)));
    // The override character U+202E is replaced one for one by U+FFFD, and the letters around it
    // keep their order.
    EXPECT_EQ(ecran.texte("panneau.titre"), QStringLiteral("Titre\uFFFDevil"));
    EXPECT_EQ(ecran.texte("panneau.artiste"), QStringLiteral("Artiste\uFFFDevil"));
    ecran.capture(QStringLiteral("textes-venus-de-dehors"));
}

TEST_F(PanneauVue, lesOptionsEtLeMenu) {
    ecran.montre(Etat::apercuRefus(ecran.principal.executeur()));
    EXPECT_EQ(ecran.menu->racine()->width(), 284);
    // The button opens the menu through the model and stays pressed in for as long as the menu is
    // open.
    ecran.clique("panneau.plus");
    EXPECT_TRUE(ecran.modele.menuOuvert());
    EXPECT_TRUE(ecran.element("panneau.plus")->property("enfonce").toBool());

    ecran.modele.regleMiseAJourEnAttente(true);
    ecran.actualise();
    const QQuickItem* pastille = ecran.element("panneau.plus.pastille");
    ASSERT_TRUE(ecran.visible(pastille));
    // The dots are the first child of the badge's parent and serve as the reference: the badge's
    // right edge lies 5 beyond theirs and its top 5 above.
    const QQuickItem* points = pastille->parentItem()->childItems().front();
    EXPECT_EQ(ecran.position(pastille).x() + pastille->width(), ecran.position(points).x() + points->width() + 5);
    EXPECT_EQ(ecran.position(pastille).y(), ecran.position(points).y() - 5);
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.menu.misesAJour")->findChild<QQuickItem*>("pastille")));

    // Any row acts and closes the menu; the statistics show on the tiles at once.
    ecran.clique("panneau.menu.statistiques");
    EXPECT_FALSE(ecran.modele.menuOuvert());
    EXPECT_TRUE(ecran.modele.statistiquesMontrees());
    EXPECT_TRUE(ecran.visible(ecran.element("panneau.piece.apercu-Véranda.statistiques")));

    // A failed removal of the login item shows checked, and a click asks to remove it again.
    std::optional<bool> ouverture;
    // Records the value asked for. An empty optional is not equal to false, so the check after the
    // click also proves that the action was called.
    ecran.menu->contenu().actions.regleOuverture = [&](bool valeur) { ouverture = valeur; };
    ecran.etat->ouverture.regle(EtatOuverture::erreur(ErreurOuverture::retrait(5)));
    ecran.etat->problemeTouches.regle(ProblemeTouches::ecouteRefusee);
    ecran.actualise();
    // A note wraps under its title and makes the menu taller.
    const QQuickItem* note =
        ecran.element("panneau.menu.touchesVolume")->findChild<QQuickItem*>("note");
    ASSERT_TRUE(ecran.visible(note));
    EXPECT_GT(note->height(), 2 * 13);
    ecran.capture(QStringLiteral("notes"));
    ecran.clique("panneau.menu.ouvrirAuDemarrage");
    EXPECT_EQ(ouverture, false);

    // Two levels are needed: the outer optional tells whether the action was called at all, and an
    // empty inner one is the request for the automatic source.
    std::optional<std::optional<SourceCapture>> source;
    ecran.menu->contenu().actions.forceSource = [&](std::optional<SourceCapture> s) { source = s; };
    // The scene shows the menu's window itself and does not tie it to menuOuvert, so the rows can
    // still be clicked after an earlier row closed the menu in the model.
    ecran.clique("panneau.menu.source.automatique");
    ASSERT_TRUE(source);
    EXPECT_FALSE(*source);
    ecran.clique("panneau.menu.source.podcasts");
    EXPECT_EQ(*source, SourceCapture::app(AppSuivie::podcasts));
}

} // namespace
