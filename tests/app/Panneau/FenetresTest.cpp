/*
 * Checks the panel's windows by showing them and sending them simulated keys and clicks: who gets
 * Escape, whether a window accepts the keyboard, the rounded mask, the first click on an inactive
 * window, and how a window and the QML view hosted in it agree on a size. Each test gets its own
 * QML engine from the fixture. Tests that send events first wait until the window is exposed or
 * active, since showing a window is asynchronous.
 */
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/FenetreSimple.hpp"
#include "app/Panneau/VueHote.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Auralin;

namespace {

class Fenetres : public testing::Test {
protected:
    // Must stay declared before moteur_, which is a reference to a member of this object and is
    // bound during construction in declaration order.
    AuralinTests::MoteurEssai essai_;
    QQmlEngine& moteur_ = essai_.moteur;
};

TEST_F(Fenetres, echapDansUneFenetreFlottanteAppelleSurEchapSeulementSIlExiste) {
    FenetreFlottante fenetre;
    fenetre.resize(100, 50);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    QTest::keyClick(&fenetre, Qt::Key_Escape); // without surEchap: nothing, and nothing breaks
    EXPECT_TRUE(fenetre.isVisible());

    int echaps = 0;
    fenetre.surEchap = [&] { ++echaps; };
    QTest::keyClick(&fenetre, Qt::Key_Escape);
    // Return must not reach surEchap: the count stays at the single Escape sent after the callback
    // was set.
    QTest::keyClick(&fenetre, Qt::Key_Return);
    EXPECT_EQ(echaps, 1);
}

TEST_F(Fenetres, unElementQuiPrendEchapLeGarde) {
    // An item of the content that handles Escape itself (a text field, an open list) keeps it.
    FenetreFlottante fenetre;
    fenetre.resize(100, 50);
    QQmlComponent composant(&moteur_);
    composant.setData("import QtQuick\nItem { Keys.onEscapePressed: evenement => evenement.accepted = true }",
                      QUrl());
    // The unique_ptr owns the item, since setParentItem below sets only the visual parent.
    // Declared after the window, the item is destroyed before it.
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(composant.create()));
    ASSERT_TRUE(item);
    item->setParentItem(fenetre.contentItem());
    int echaps = 0;
    fenetre.surEchap = [&] { ++echaps; };
    fenetre.presente();
    // A key reaches an item only if its window is active and the item has active focus, so both
    // are settled before Escape is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    item->forceActiveFocus();
    QTest::keyClick(&fenetre, Qt::Key_Escape);
    EXPECT_EQ(echaps, 0);
    // The item stays in the window but gives up focus, so the same key now goes to surEchap.
    item->setFocus(false);
    QTest::keyClick(&fenetre, Qt::Key_Escape);
    EXPECT_EQ(echaps, 1);
}

TEST_F(Fenetres, uneFenetreQuiNePrendPasLeClavierNeDevientJamaisActive) {
    FenetreFlottante menu;
    EXPECT_TRUE(menu.prendLeClavier());
    EXPECT_FALSE(menu.flags() & Qt::WindowDoesNotAcceptFocus);
    menu.reglePrendLeClavier(false);
    EXPECT_TRUE(menu.flags() & Qt::WindowDoesNotAcceptFocus);
    // Refusing the keyboard must add its flag without dropping the ones the window already had.
    EXPECT_TRUE(menu.flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(menu.flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(menu.color(), QColor(Qt::transparent));
}

TEST_F(Fenetres, sansCompositeurLaFenetreSuitLaFormeArrondie) {
    FenetreFlottante fenetre;
    fenetre.resize(344, 200);
    EXPECT_TRUE(fenetre.mask().isEmpty());
    fenetre.arrondis(28);
    EXPECT_TRUE(fenetre.mask().contains(QPoint(172, 100)));
    EXPECT_TRUE(fenetre.mask().contains(QPoint(172, 1)));
    // With a radius of 28 the corner's circle is centred on (28, 28). The point (2, 2) lies about
    // 37 pixels from it, so it is outside the shape, while (172, 1) on the straight top edge is
    // inside.
    EXPECT_FALSE(fenetre.mask().contains(QPoint(2, 2)));
    fenetre.resize(344, 400); // the shape follows the size
    EXPECT_TRUE(fenetre.mask().contains(QPoint(172, 390)));
    EXPECT_FALSE(fenetre.mask().contains(QPoint(341, 397)));
}

TEST_F(Fenetres, lePremierClicSurUneFenetreInactiveAgit) {
    FenetreFlottante fenetre;
    fenetre.reglePrendLeClavier(false);
    VueHote hote(moteur_, vue("BoutonAction"), {{"texte", "Open Home"}}, fenetre);
    // The signal is named by string because racine() is handled as a QQuickItem, which has no
    // clique member to point to.
    QSignalSpy clics(hote.racine(), SIGNAL(clique()));
    fenetre.presente();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    // Another window of the desktop is the active one.
    QQuickWindow autre;
    autre.show();
    autre.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
    ASSERT_FALSE(fenetre.isActive());
    QTest::mouseClick(&fenetre, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clics.count(), 1);
}

TEST_F(Fenetres, laVueHotePrendLaLargeurDeLaFenetreEtDonneSaTailleIdeale) {
    FenetreFlottante fenetre;
    fenetre.resize(344, 10);
    VueHote hote(moteur_, vue("TexteStyle"), {{"text", "Une ligne\net une autre"}, {"police", "titre"}}, fenetre);
    EXPECT_EQ(fenetre.height(), 36); // two lines of 18: the window took the view's ideal size
    // Connected after the view is built, so the first sizing is not counted and the text change
    // below must account for exactly one signal.
    QSignalSpy tailles(&hote, &VueHote::tailleIdealeChange);
    hote.racine()->setProperty("text", "Une ligne");
    ASSERT_EQ(tailles.count(), 1);
    EXPECT_EQ(tailles.at(0).at(0).toSize().height(), 18);
    EXPECT_EQ(fenetre.height(), 36); // the owner places the window again, not the view
    // Width goes the other way: the window sets it and the view's root follows.
    fenetre.resize(200, 36);
    EXPECT_EQ(hote.racine()->width(), 200);
}

TEST_F(Fenetres, uneVueIntrouvableEstUneErreurNommee) {
    FenetreFlottante fenetre;
    // The failure comes out of the constructor, so a VueHote without a view never exists.
    EXPECT_THROW(VueHote(moteur_, vue("Absente"), {}, fenetre), std::runtime_error);
}

TEST_F(Fenetres, echapFermeUneFenetreTitreeCommeSonBoutonDeFermeture) {
    FenetreSimple fenetre(QSize(400, 347));
    EXPECT_EQ(fenetre.title(), "Auralin");
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(fenetre.minimumSize(), fenetre.maximumSize());
    QSignalSpy fermetures(&fenetre, &QQuickWindow::closing);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    QTest::keyClick(&fenetre, Qt::Key_Escape);
    // The closing signal shows that Escape goes through a real close, as the title bar's button
    // does; merely hiding the window would not emit it.
    EXPECT_EQ(fermetures.count(), 1);
    EXPECT_FALSE(fenetre.isVisible());
    // Kept for the next opening.
    fenetre.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
}

} // namespace
