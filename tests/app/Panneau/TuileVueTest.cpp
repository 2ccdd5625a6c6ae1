/*
 * Puts the real tile view in a floating window and drives it with simulated mouse events. The
 * tests feed a room to ModeleTuile through regle(), the view redraws from it, and presses come
 * back as the model's signals, counted by spies. Nothing answers those signals here, so the room
 * keeps the level it was given until a test calls regle() again. Positions are read after tuile(),
 * which draws the window first so that the layout is up to date. The last test only makes pictures
 * of the states in both appearances.
 */
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/FondVerre.hpp"
#include "app/Panneau/ModeleTuile.hpp"
#include "app/Panneau/VueHote.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Auralin;

namespace {

// The base room that tests vary. Its id ends up in the item names, such as "panneau.piece.AA11",
// so changing it here breaks every lookup by name.
DonneesTuile salon(EtatTuile etat, std::optional<double> volume = 0.5) {
    DonneesTuile donnees;
    donnees.id = QStringLiteral("AA11");
    donnees.nom = QStringLiteral("Salon");
    donnees.genre = Icone::homepod;
    donnees.etat = etat;
    donnees.volume = volume;
    return donnees;
}

// One tile in a floating window 314 wide, as the panel's list holds it.
class TuileVue : public testing::Test {
protected:
    void SetUp() override {
        fenetre_.resize(314, 48);
        // The model has its room before the view is created, so the view is built with a complete
        // tile.
        modele_.regle(salon(EtatTuile::allumee));
        hote_ = std::make_unique<VueHote>(moteur_, vue("TuileVue"),
                                          QVariantMap{{"modele", QVariant::fromValue(&modele_)}}, fenetre_);
        fenetre_.show();
        // Mouse events and pictures need a window that is really on screen, and show() alone does
        // not wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre_));
    }

    // The tile once laid out and drawn again (positioners lay out when the window draws).
    QQuickItem* tuile() {
        // Grabbing forces a full draw, which is what brings the layout up to date; tests also call
        // tuile() for this effect alone and ignore the pointer.
        image_ = fenetre_.grabWindow();
        return hote_->racine()->findChild<QQuickItem*>("panneau.piece.AA11");
    }

    // The steps are offsets from the starting point, not from one another, like those the gesture
    // tracker receives. The button is released at the last step, so the list must not be empty.
    void glisse(QPoint depart, const std::vector<QPoint>& etapes) {
        QTest::mousePress(&fenetre_, Qt::LeftButton, {}, depart);
        for (const QPoint& etape : etapes)
            QTest::mouseMove(&fenetre_, depart + etape);
        QTest::mouseRelease(&fenetre_, Qt::LeftButton, {}, depart + etapes.back());
    }

    AuralinTests::MoteurEssai essai_;
    QQmlEngine& moteur_ = essai_.moteur;
    FenetreFlottante fenetre_;
    ModeleTuile modele_;
    // Members are destroyed in reverse order, so the view goes before the model, the window and
    // the engine it was built with. Keep it declared after them.
    std::unique_ptr<VueHote> hote_;
    QImage image_;
};

TEST_F(TuileVue, geometrieDUneTuileEtDeSesLignes) {
    ASSERT_TRUE(tuile());
    EXPECT_EQ(tuile()->width(), 314);
    // This is the bare tile, a row without explanation; the taller one below comes to 14 + 20 + 10
    // + 28 + 10 + 30 + 15 = 127, with the explanation on two lines of 14.
    EXPECT_EQ(tuile()->height(), 48);

    // An explanation and its button make the tile taller: 14 above, 15 below.
    DonneesTuile expliquee = salon(EtatTuile::erreur);
    expliquee.explication = QStringLiteral("This speaker needs the Home app to let this computer play.");
    expliquee.action = true;
    modele_.regle(expliquee);
    const auto* bouton = hote_->racine()->findChild<QQuickItem*>("panneau.piece.AA11.action");
    ASSERT_TRUE(bouton);
    // 14 above, the row, the explanation's lines, the button, 15 below.
    EXPECT_EQ(tuile()->height(), 14 + 20 + 10 + 14 * 2 + 10 + 30 + 15);
    EXPECT_TRUE(bouton->isVisible());

    // The statistics line shows under a room that is on only when asked for.
    const auto* statistiques = hote_->racine()->findChild<QQuickItem*>("panneau.piece.AA11.statistiques");
    ASSERT_TRUE(statistiques);
    // The line exists but is hidden, so the same pointer can be checked again once statistics are
    // asked for.
    EXPECT_FALSE(statistiques->isVisible());
    DonneesTuile avecStatistiques = salon(EtatTuile::allumee);
    avecStatistiques.montreStatistiques = true;
    avecStatistiques.statistiques = QStringLiteral("12,345 packets · 0.2% resent");
    modele_.regle(avecStatistiques);
    // Draws the window again, because the line gets its place only at the next layout.
    tuile();
    EXPECT_TRUE(statistiques->isVisible());
    EXPECT_EQ(statistiques->height(), 14);
}

TEST_F(TuileVue, uneTapeBasculeEtUnGlisserRegleLeVolume) {
    QSignalSpy eteint(&modele_, &ModeleTuile::eteins);
    QSignalSpy niveaux(&modele_, &ModeleTuile::regleVolume);
    QTest::mouseClick(&fenetre_, Qt::LeftButton, {}, QPoint(150, 24));
    // A tap on a room that is on asks to turn it off and sends no volume.
    EXPECT_EQ(eteint.count(), 1);
    EXPECT_EQ(niveaux.count(), 0);

    // The first step, 2 points, is below the drag limit and sends nothing. The next two send one
    // level each, and the release at the same place adds neither a level nor a tap.
    glisse(QPoint(150, 24), {{2, 0}, {40, 3}, {79, 5}});
    EXPECT_EQ(eteint.count(), 1);
    // Asserted rather than expected, because the next lines read both entries.
    ASSERT_EQ(niveaux.count(), 2);
    // The drag is scaled by 316 and not by the tile's width of 314: 40 points give about 0.627,
    // and 79 give 0.75.
    EXPECT_DOUBLE_EQ(niveaux.at(0).at(0).toDouble(), 0.5 + 40 / 316.0);
    EXPECT_DOUBLE_EQ(niveaux.at(1).at(0).toDouble(), 0.75);

    // A vertical drag does nothing at all.
    glisse(QPoint(150, 24), {{1, 10}, {30, 12}});
    EXPECT_EQ(eteint.count(), 1);
    EXPECT_EQ(niveaux.count(), 2);
}

TEST_F(TuileVue, laTuileSuitLeDoigtPendantLeGlisser) {
    modele_.regleSombre(true); // a white fill, to tell it from the ground in the picture
    QTest::mousePress(&fenetre_, Qt::LeftButton, {}, QPoint(100, 24));
    QTest::mouseMove(&fenetre_, QPoint(100 + 79, 24));
    // During the drag the model already shows the level aimed at, 0.5 + 79 / 316, although the
    // room's data still says 0.5.
    EXPECT_DOUBLE_EQ(modele_.niveau(), 0.75);
    // The fill reaches 0.75 × 314 = 235.5 pixels.
    const QImage image = fenetre_.grabWindow();
    // The two samples stand on either side of the fill's edge at 235.5, with a few pixels to
    // spare: light on the left, dark on the right.
    EXPECT_GT(image.pixelColor(230, 40).red(), 220);
    EXPECT_LT(image.pixelColor(240, 40).red(), 80);
    QTest::mouseRelease(&fenetre_, Qt::LeftButton, {}, QPoint(100 + 79, 24));
    EXPECT_DOUBLE_EQ(modele_.niveau(), 0.5); // back to the room's level until the state reports the new one
}

// The help is made only while the pointer rests on a refused level's warning, and shows its reason there.
TEST_F(TuileVue, laRaisonDUnNiveauRefuseSAfficheAuSurvolDeLAvertissement) {
    // "aide" holds the help in its "item" property, which stays null as long as no help is made.
    auto* aide = tuile()->findChild<QQuickItem*>("aide");
    ASSERT_TRUE(aide);
    // Computed anew at each call, since showing the warning can move or resize the item.
    const auto centre = [&] { return aide->mapToScene(QPointF(aide->width() / 2, aide->height() / 2)).toPoint(); };
    // The tooltip lives in the window's overlay, outside the tile.
    const std::function<bool(QQuickItem*)> montre = [&](QQuickItem* item) {
        // Searches the whole tree for a visible item with this text. It calls itself, which is why
        // it has a named std::function type and is captured by reference.
        if (item->isVisible() && item->property("text").toString() == QStringLiteral("The speaker refused."))
            return true;
        const auto enfants = item->childItems();
        return std::any_of(enfants.begin(), enfants.end(), montre);
    };
    const auto bulle = [&] { return montre(fenetre_.contentItem()); };
    // With no refused level, resting on the same place makes no help.
    QTest::mouseMove(&fenetre_, centre());
    EXPECT_FALSE(aide->property("item").value<QQuickItem*>());

    DonneesTuile refusee = salon(EtatTuile::allumee);
    refusee.volumeRefuse = QStringLiteral("The speaker refused.");
    modele_.regle(refusee);
    tuile();
    // Leaves the spot first, so that coming back counts as entering the warning now that it is
    // shown.
    QTest::mouseMove(&fenetre_, QPoint(5, 5));
    QTest::mouseMove(&fenetre_, centre());
    EXPECT_TRUE(aide->property("item").value<QQuickItem*>());
    // The help is created at once but its bubble can take time to open, so this waits for up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor(bulle, 5000));
    AuralinTests::capture(fenetre_, "tuile-aide-niveau-refuse");

    QTest::mouseMove(&fenetre_, QPoint(5, 5));
    // Moving away removes the help itself and does not just hide it.
    EXPECT_FALSE(aide->property("item").value<QQuickItem*>());
}

TEST_F(TuileVue, unChangementDApparenceRedessineLaTuileSansLaRecreer) {
    auto* nom = tuile()->findChild<QQuickItem*>("nom");
    ASSERT_TRUE(nom);
    // black() is the colour's black component, so 255 means black text; after the switch, a
    // lightness of 255 means white. Both are read through the same pointer, so the item has to
    // survive the change.
    EXPECT_EQ(nom->property("color").value<QColor>().black(), 255);
    modele_.regleSombre(true);
    EXPECT_EQ(nom->property("color").value<QColor>().lightness(), 255);
    // The tolerance covers the rounding of the stored opacity.
    EXPECT_NEAR(nom->property("color").value<QColor>().alphaF(), 0.94, 0.01);
}

TEST_F(TuileVue, leBoutonOuvrirAgitSansBasculerLaSalle) {
    DonneesTuile donnees = salon(EtatTuile::erreur);
    donnees.explication = QStringLiteral("Open Home to allow this computer.");
    donnees.action = true;
    modele_.regle(donnees);
    // Lays out the explanation and the button, whose centre is computed just below.
    tuile();
    auto* bouton = hote_->racine()->findChild<QQuickItem*>("panneau.piece.AA11.action");
    ASSERT_TRUE(bouton);
    QSignalSpy actions(&modele_, &ModeleTuile::ouvreAction);
    QSignalSpy allume(&modele_, &ModeleTuile::allume);
    // The item's own coordinates are turned into scene coordinates, which are those of the window
    // that the click uses.
    const QPointF centre = bouton->mapToScene(QPointF(bouton->width() / 2, bouton->height() / 2));
    QTest::mouseClick(&fenetre_, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(actions.count(), 1);
    // The button sits inside the tile, so the tile could have taken the same click as a tap; it
    // must not.
    EXPECT_EQ(allume.count(), 0);
    QTest::mouseClick(&fenetre_, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(allume.count(), 1); // a tap on a room in error turns it on again
}

TEST_F(TuileVue, lesPasAccessiblesPartentDuNiveauDeLaSalle) {
    QSignalSpy niveaux(&modele_, &ModeleTuile::regleVolume);
    QTest::mousePress(&fenetre_, Qt::LeftButton, {}, QPoint(100, 24));
    // The drag sends 0.5 + 60 / 316, about 0.69, as entry 0. The two steps that follow are entries
    // 1 and 2.
    QTest::mouseMove(&fenetre_, QPoint(160, 24)); // a drag in progress does not move the base
    modele_.ajuste(+1);
    QTest::mouseRelease(&fenetre_, Qt::LeftButton, {}, QPoint(160, 24));
    modele_.ajuste(-1);
    // Both steps start from the room's own 0.5, giving 0.55 and 0.45. If they started from the
    // dragged level, the first would be about 0.74; if they added up, the second would be 0.5
    // again.
    ASSERT_EQ(niveaux.count(), 3);
    EXPECT_DOUBLE_EQ(niveaux.at(1).at(0).toDouble(), 0.55);
    EXPECT_DOUBLE_EQ(niveaux.at(2).at(0).toDouble(), 0.45);

    modele_.regle(salon(EtatTuile::connexion));
    modele_.ajuste(+1);
    EXPECT_EQ(niveaux.count(), 3); // only a room that is on is adjustable
}

TEST_F(TuileVue, uneSalleNonPriseEnChargeEstPaleEtIgnoreLesAppuis) {
    modele_.regle(salon(EtatTuile::nonPriseEnCharge));
    // Paleness is set on the tile as a whole, so its text and icon fade with it.
    EXPECT_EQ(tuile()->opacity(), 0.55);
    QSignalSpy allume(&modele_, &ModeleTuile::allume);
    QSignalSpy niveaux(&modele_, &ModeleTuile::regleVolume);
    QTest::mouseClick(&fenetre_, Qt::LeftButton, {}, QPoint(150, 24));
    glisse(QPoint(100, 24), {{60, 0}});
    // The sum covers the click and the drag together: neither may turn the room on or set a
    // volume.
    EXPECT_EQ(allume.count() + niveaux.count(), 0);
}

TEST_F(TuileVue, unNomVenuDuReseauResteUneLigneDeTexte) {
    DonneesTuile donnees = salon(EtatTuile::eteinte);
    // One name with everything a network could send: tags, a line break, direction codes and more
    // text than fits. It must still give one line, cut short, in a tile of the usual height.
    donnees.nom = QStringLiteral("<i>Cuisine</i>\n\u202Eenohp\u202C de la très longue enceinte au fond du couloir");
    modele_.regle(donnees);
    auto* nom = tuile()->findChild<QQuickItem*>("nom");
    ASSERT_TRUE(nom);
    EXPECT_EQ(tuile()->height(), 48);
    EXPECT_TRUE(nom->property("truncated").toBool());
    EXPECT_FALSE(nom->property("text").toString().contains(u'\n'));
    EXPECT_FALSE(nom->property("text").toString().contains(QChar(0x202E)));
    // The tags stay visible as letters, and the space after them is what the line break became.
    EXPECT_TRUE(nom->property("text").toString().startsWith("<i>Cuisine</i> "));

    donnees.nom.clear();
    modele_.regle(donnees);
    // An empty name is replaced by a general one, so the tile always has a label.
    EXPECT_EQ(nom->property("text").toString(), "Saved room");
}

// The tile in each state, over the panel's glass, in both appearances: pictures to look at.
TEST(TuileVueCaptures, chaqueEtatDansLesDeuxApparences) {
    AuralinTests::MoteurEssai essai;
    QQmlEngine& moteur = essai.moteur;

    // Each entry shows something different: long or missing name, room out of sight, statistics,
    // explanation with its button, refused volume, unknown level. A new visual state belongs in
    // this list.
    std::vector<DonneesTuile> pieces;
    pieces.push_back(salon(EtatTuile::allumee, 0.62));
    DonneesTuile cuisine = salon(EtatTuile::connexion);
    cuisine.nom = QStringLiteral("Cuisine");
    cuisine.genre = Icone::homepod2;
    cuisine.montreStatistiques = true;
    cuisine.statistiques = QStringLiteral("No statistics yet");
    pieces.push_back(cuisine);
    DonneesTuile bureau = salon(EtatTuile::eteinte);
    bureau.nom = QStringLiteral("Bureau avec un nom bien trop long pour tenir sur la tuile du panneau");
    bureau.genre = Icone::speaker;
    bureau.vue = false;
    pieces.push_back(bureau);
    DonneesTuile chambre = salon(EtatTuile::eteinte);
    chambre.nom = QStringLiteral("Chambre");
    chambre.aReprendre = true;
    chambre.vue = false;
    pieces.push_back(chambre);
    DonneesTuile terrasse = salon(EtatTuile::erreur);
    terrasse.nom = QStringLiteral("Terrasse");
    terrasse.explication = QStringLiteral("Terrasse only plays for the people of its home: open Home to allow it.");
    terrasse.action = true;
    pieces.push_back(terrasse);
    DonneesTuile tele = salon(EtatTuile::nonPriseEnCharge);
    tele.nom = QStringLiteral("Télé");
    tele.genre = Icone::speaker;
    pieces.push_back(tele);
    DonneesTuile garage = salon(EtatTuile::allumee, 0.3);
    garage.nom = QStringLiteral("Garage");
    garage.volumeRefuse = QStringLiteral("The speaker refused the volume.");
    pieces.push_back(garage);
    pieces.push_back(salon(EtatTuile::allumee, std::nullopt));
    pieces.back().nom.clear();

    for (bool sombre : {true, false}) {
        FenetreFlottante fenetre;
        // The height is provisional; the real one is known once the tiles are laid out.
        fenetre.resize(344, 10);
        QQmlComponent composant(&moteur);
        // The width of 344 is the tile's 314 plus a margin of 15 on each side, and the added 30 in
        // height is the same margin above and below.
        composant.setData("import QtQuick\nimport Auralin.Panneau\n"
                          "Item { id: racine; width: 344; height: colonne.height + 30;"
                          "  property var modeles: []; property bool sombre\n"
                          "  FondVerre { anchors.fill: parent; rayon: 28; sombre: racine.sombre }\n"
                          "  Column { id: colonne; x: 15; y: 15; spacing: 8\n"
                          "    Repeater { model: racine.modeles; TuileVue { required property var modelData;"
                          "      modele: modelData } } } }",
                          vue("Captures"));
        // Owns the models, while the list given to the view holds plain pointers to them. It is
        // declared before the view so that it outlives it; being separate objects, the models keep
        // their address when the vector grows.
        std::vector<std::unique_ptr<ModeleTuile>> modeles;
        QVariantList liste;
        for (const DonneesTuile& piece : pieces) {
            modeles.push_back(std::make_unique<ModeleTuile>());
            modeles.back()->regleSombre(sombre);
            modeles.back()->regle(piece);
            liste.push_back(QVariant::fromValue(modeles.back().get()));
        }
        std::unique_ptr<QQuickItem> racine(qobject_cast<QQuickItem*>(
            composant.createWithInitialProperties({{"modeles", liste}, {"sombre", sombre}})));
        ASSERT_TRUE(racine) << composant.errorString().toStdString();
        // This gives the item a place in the window without passing on ownership. The pointer
        // still deletes it, before the window, which was declared earlier.
        racine->setParentItem(fenetre.contentItem());
        fenetre.resize(344, static_cast<int>(racine->height()));
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        const QString chemin = AuralinTests::capture(fenetre, sombre ? "tuiles-sombre" : "tuiles-clair");
        // Reads the saved picture back, so a capture that wrote nothing usable fails here. How the
        // tiles look is left to the eye.
        EXPECT_FALSE(QImage(chemin).isNull());
    }
}

} // namespace
