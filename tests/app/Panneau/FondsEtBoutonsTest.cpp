#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/FenetreFlottante.hpp"
#include "app/Panneau/FondVerre.hpp"
#include "app/Panneau/Mesures.hpp"
#include "app/Panneau/TeintesPanneau.hpp"
#include "app/Panneau/VueHote.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <gtest/gtest.h>

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Auralin;

namespace {

// A floating window holding a piece of QML written by the test.
class FondsEtBoutons : public testing::Test {
protected:
    QQuickItem* montre(const QByteArray& qml) {
        composant_ = std::make_unique<QQmlComponent>(&moteur_);
        // The test's QML sits beside the views, so that it sees them as the views see each other.
        composant_->setData("import QtQuick\nimport Auralin.Panneau\n" + qml, vue("Essai"));
        racine_.reset(qobject_cast<QQuickItem*>(composant_->create()));
        EXPECT_TRUE(racine_) << composant_->errorString().toStdString();
        racine_->setParentItem(fenetre_.contentItem());
        // Room around the item for a pointer that is not over it.
        fenetre_.resize(racine_->width() + 40, racine_->height() + 40);
        fenetre_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fenetre_));
        return racine_.get();
    }

    AuralinTests::MoteurEssai essai_;
    QQmlEngine& moteur_ = essai_.moteur;
    FenetreFlottante fenetre_;
    std::unique_ptr<QQmlComponent> composant_;
    std::unique_ptr<QQuickItem> racine_;
};

// Offscreen windows have no alpha channel: the glass is painted into an image of its own.
QImage peins(FondVerre& verre, QSize taille) {
    verre.setSize(taille);
    QImage image(taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    verre.paint(&peintre);
    return image;
}

TEST_F(FondsEtBoutons, leVerreEstArrondiEtOpaqueSansCompositeur) {
    FondVerre verre;
    verre.regleRayon(28);
    for (bool sombre : {true, false}) {
        verre.regleSombre(sombre);
        for (bool compositeur : {false, true}) {
            verre.regleCompositeur(compositeur);
            const QImage image = peins(verre, QSize(120, 80));
            const QColor attendu = Mesures::qcolor(TeintesPanneau::verre(sombre, std::nullopt, compositeur));
            const QColor centre = image.pixelColor(60, 40);
            EXPECT_NEAR(centre.alpha(), attendu.alpha(), 1) << sombre;
            EXPECT_EQ(centre.alpha() == 255, !compositeur) << sombre;
            EXPECT_NEAR(centre.red(), attendu.red(), 1) << sombre;
            // The corner lies outside the rounded shape: nothing is drawn there.
            EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
        }
    }
}

TEST_F(FondsEtBoutons, leVoileTeinteLeVerre) {
    FondVerre verre;
    verre.regleRayon(14);
    verre.regleVoile(QColor::fromRgbF(0.9f, 0.1f, 0.1f, 0.6f));
    const QColor centre = peins(verre, QSize(60, 60)).pixelColor(30, 30);
    EXPECT_GT(centre.red(), centre.green() + 100);
}

TEST_F(FondsEtBoutons, unFondRenduSAligneSurLaPlancheEtLOmbreResteAuDehors) {
    // A backdrop red on its left half, blue on its right, behind a glass placed over its right half.
    QImage fond(200, 80, QImage::Format_RGB32);
    fond.fill(QColor(200, 20, 20));
    QPainter(&fond).fillRect(100, 0, 100, 80, QColor(20, 20, 200));
    QQuickItem planche;
    planche.setObjectName(QStringLiteral("planche"));
    FondVerre verre(&planche);
    verre.regleRayon(20);
    verre.regleFondRendu(FondRendu{fond, QSizeF(200, 80)});
    for (bool sombre : {true, false}) {
        verre.regleSombre(sombre);
        verre.setPosition(QPointF(100, 0));
        QColor centre = peins(verre, QSize(100, 80)).pixelColor(50, 40);
        EXPECT_GT(centre.blue(), centre.red() + 20) << sombre;
        // The veil sets the backdrop's lightness: dark glass stays dark, light glass light.
        const double luminosite = 0.3 * centre.red() + 0.59 * centre.green() + 0.11 * centre.blue();
        EXPECT_EQ(luminosite < 128, sombre) << centre.name().toStdString();
        verre.setPosition(QPointF(0, 0));
        centre = peins(verre, QSize(100, 80)).pixelColor(50, 40);
        EXPECT_GT(centre.red(), centre.blue() + 20) << sombre;
        // Outside the rounded shape, only the shadow's black.
        const QColor coin = peins(verre, QSize(100, 80)).pixelColor(1, 1);
        EXPECT_GT(coin.alpha(), 0);
        EXPECT_EQ(coin.red(), 0);
    }
    // Without a backdrop, the plain glass and nothing outside the shape.
    verre.regleFondRendu(std::nullopt);
    EXPECT_EQ(peins(verre, QSize(100, 80)).pixelColor(1, 1).alpha(), 0);
}

TEST_F(FondsEtBoutons, unBoutonPrendLeClicDansToutSaFormeEtSonFondSuitLAppui) {
    QQuickItem* bouton = montre("BoutonFond { width: 40; height: 40; cercle: true; sombre: true;"
                                "  Rectangle { x: 18; y: 18; width: 4; height: 4 } }");
    QSignalSpy clics(bouton, SIGNAL(clique()));
    const auto fond = [&] { return bouton->findChild<QQuickItem*>("fond")->property("color").value<QColor>(); };
    QTest::mouseMove(&fenetre_, QPoint(60, 60));
    EXPECT_NEAR(fond().alphaF(), 0.14, 0.01);

    // Pressed where the label draws nothing: the held fill shows while the press lasts, also without a
    // hover first, and the release clicks.
    QTest::mousePress(&fenetre_, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_NEAR(fond().alphaF(), 0.22, 0.01);
    QTest::mouseRelease(&fenetre_, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_EQ(clics.count(), 1);

    // Drawn pressed in, whatever the pointer does.
    bouton->setProperty("enfonce", true);
    EXPECT_NEAR(fond().alphaF(), 0.28, 0.01);
}

TEST_F(FondsEtBoutons, leBoutonDActionEntoureSonTexte) {
    QQuickItem* bouton = montre("BoutonAction { texte: \"Open Home\"; sombre: false }");
    EXPECT_GT(bouton->implicitWidth(), 28 + 40);
    EXPECT_EQ(bouton->implicitHeight(), 16 + 14);
    QSignalSpy clics(bouton, SIGNAL(clique()));
    QTest::mouseClick(&fenetre_, Qt::LeftButton, {}, QPoint(3, 15));
    EXPECT_EQ(clics.count(), 1);
    const auto fond = [&] { return bouton->findChild<QQuickItem*>("fond")->property("color").value<QColor>(); };
    EXPECT_NEAR(fond().alphaF(), 0.14, 0.01); // hovered after the click
    QTest::mouseMove(&fenetre_, QPoint(bouton->width() + 20, 35));
    EXPECT_NEAR(fond().alphaF(), 0.08, 0.01);
}

TEST_F(FondsEtBoutons, laPastilleEstUnPointDeSixPixels) {
    QQuickItem* pastille = montre("PastilleMiseAJour {}");
    EXPECT_EQ(pastille->width(), 6);
    EXPECT_EQ(pastille->property("color").value<QColor>().alpha(), 255);
}

TEST_F(FondsEtBoutons, lIconeDUneAppDebordeDeSonCarre) {
    QQuickItem* icone = montre("IconeApp { taille: 32; entrees: [\"absente.desktop\"] }");
    EXPECT_EQ(icone->width(), 32);
    const auto* image = icone->childItems().at(0);
    // The icon's body, its central 824/1024, fills the square; the rest extends beyond it.
    EXPECT_NEAR(image->width(), 32 * 1024 / 824.0, 1e-9);
    EXPECT_NEAR(image->x(), -(image->width() - 32) / 2, 1e-9);
    EXPECT_FALSE(icone->clip());
}

} // namespace
