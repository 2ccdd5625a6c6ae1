/*
 * Checks how artwork is decoded and kept, how a tint is drawn from it or from an app's icon, and
 * how an app's icon is found through its desktop entry. The pictures are made in the tests and
 * mostly passed as PNG bytes, so no image files come with them. Each test first calls
 * applicationQt, then builds its own object, so nothing kept by one test helps another. The icon
 * test works in a temporary folder, but it changes the environment and Qt's icon theme, which the
 * whole process shares.
 */
#include "app/Panneau/ImagesApps.hpp"
#include "app/Panneau/Pochettes.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>

using namespace Auralin;

namespace {

// PNG loses nothing, so the colours a test fills in come back exactly after decoding.
QByteArray png(const QImage& image) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// A 300 × 300 artwork: grey, with a red square over a ninth of it.
QImage pochetteRouge() {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is returned.
    QPainter(&image).fillRect(100, 100, 100, 100, QColor(220, 30, 40));
    return image;
}

TEST(Pochettes, laDernierePochetteEstGardeeEtUneIllisibleNeLaRemplacePas) {
    AuralinTests::applicationQt();
    Pochettes pochettes;
    const QByteArray rouge = png(pochetteRouge());
    const QImage premiere = pochettes.image(rouge);
    // Everything below compares cache keys with this first image, so it must have decoded
    // properly.
    ASSERT_EQ(premiere.size(), QSize(300, 300));
    EXPECT_EQ(pochettes.image(rouge).cacheKey(), premiere.cacheKey()); // not decoded again

    // Unreadable bytes give a null image and leave the kept one in place: asking for the red
    // artwork again returns the same key.
    EXPECT_TRUE(pochettes.image("pas une image").isNull());
    EXPECT_EQ(pochettes.image(rouge).cacheKey(), premiere.cacheKey());

    // Only the bytes need to differ here; what the small picture shows does not matter.
    const QImage autre = pochettes.image(png(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_NE(autre.cacheKey(), premiere.cacheKey());
}

// A binary PPM gives its width and height in its header, so the size is known before any pixel is
// read. Only 64 bytes of pixels follow it here.
TEST(Pochettes, uneImageTropGrossePourLaMemoireEstRefuseeAvantDecodage) {
    AuralinTests::applicationQt();
    Pochettes pochettes;
    // 40000 × 40000 pixels announced in a few bytes: 4.8 GB once decoded.
    EXPECT_TRUE(pochettes.image("P6\n40000 40000\n255\n" + QByteArray(64, '\x7f')).isNull());
    EXPECT_TRUE(pochettes.image(QByteArray()).isNull());
}

TEST(Pochettes, laTeinteEstLaCouleurViveDeLaPochette) {
    AuralinTests::applicationQt();
    Pochettes pochettes;
    // The reduction blends the square's edges: the tint is near the red, not exactly it.
    const auto teinte = pochettes.teinte(png(pochetteRouge()));
    ASSERT_TRUE(teinte);
    // An average would fail here: with red over one ninth, it gives (220 + 8 × 120) / 9, about
    // 131, or 0.51 instead of 0.86. The tolerance of 0.08 is about 20 steps out of 255.
    EXPECT_NEAR(teinte->rouge, 220 / 255.0, 0.08);
    EXPECT_NEAR(teinte->vert, 30 / 255.0, 0.08);
    EXPECT_NEAR(teinte->bleu, 40 / 255.0, 0.08);

    // A picture without a vivid colour still has a tint, close to its own greyish blue.
    QImage grise(64, 64, QImage::Format_RGB32);
    grise.fill(QColor(90, 100, 110));
    const auto gris = pochettes.teinte(png(grise));
    ASSERT_TRUE(gris);
    EXPECT_NEAR(gris->bleu, 110 / 255.0, 0.01);

    // The bytes decode well, but every pixel has an alpha of 100 out of 255, too transparent to
    // give a tint however vivid the red is.
    QImage transparente(64, 64, QImage::Format_ARGB32);
    transparente.fill(QColor(255, 0, 0, 100));
    EXPECT_EQ(pochettes.teinte(png(transparente)), std::nullopt);
    EXPECT_EQ(pochettes.teinte("illisible"), std::nullopt);
}

TEST(Pochettes, laTeinteDUneAppAttendQueSonIconeExiste) {
    AuralinTests::applicationQt();
    Pochettes pochettes;
    int demandes = 0;
    QImage icone;
    // Captures the icon by reference, so assigning it later changes what the next call returns,
    // and counts how often it is asked.
    const auto fournit = [&] {
        ++demandes;
        return icone;
    };
    EXPECT_EQ(pochettes.teinteApp("spotify", fournit), std::nullopt);
    EXPECT_EQ(pochettes.teinteApp("spotify", fournit), std::nullopt);
    EXPECT_EQ(demandes, 2); // not installed: asked again each time

    icone = QImage(32, 32, QImage::Format_RGB32);
    icone.fill(QColor(30, 215, 96));
    const auto verte = pochettes.teinteApp("spotify", fournit);
    ASSERT_TRUE(verte);
    EXPECT_NEAR(verte->vert, 215 / 255.0, 0.01);
    pochettes.teinteApp("spotify", fournit);
    EXPECT_EQ(demandes, 3); // kept once computed
}

TEST(ImagesApps, lIconeNommeeParLEntreeDeBureau) {
    AuralinTests::applicationQt();
    QTemporaryDir racine;
    const QString applications = racine.filePath("data/applications");
    QDir().mkpath(applications);
    // The second variable points to a folder that is never created, which keeps the machine's own
    // applications out of the search.
    qputenv("XDG_DATA_HOME", racine.filePath("data").toUtf8());
    qputenv("XDG_DATA_DIRS", racine.filePath("systeme").toUtf8());

    // An icon given as a file, and one of the icon theme.
    QImage rouge(64, 64, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    rouge.save(racine.filePath("lecteur.png"));
    const QString theme = racine.filePath("icones/hicolor/64x64/apps");
    QDir().mkpath(theme);
    QImage bleue(64, 64, QImage::Format_RGB32);
    bleue.fill(Qt::blue);
    bleue.save(theme + "/podcasts.png");
    QFile index(racine.filePath("icones/hicolor/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // Icon themes are described by this index: a folder of icons is searched only when it is
    // listed under Directories and has its own section.
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n[64x64/apps]\nSize=64\nType=Fixed\n");
    index.close();
    QIcon::setThemeSearchPaths({racine.filePath("icones")});
    QIcon::setThemeName("hicolor");

    ImagesApps images;
    EXPECT_TRUE(images.icone({"lecteur.desktop"}, 32).isNull()); // not installed yet

    // Icon takes either a full path to a file or a name to look up in the theme; the entries below
    // use both.
    const auto installe = [&](const char* entree, const QByteArray& icone) {
        QFile fichier(applications + "/" + entree);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write("[Desktop Entry]\nType=Application\nName=x\nIcon=" + icone + "\n");
    };
    installe("lecteur.desktop", racine.filePath("lecteur.png").toUtf8());
    installe("gpodder.desktop", "podcasts");
    installe("sans-icone.desktop", "icone-introuvable");

    // The entries are tried in order, so the missing first one gives way to the second. The same
    // object found nothing for it earlier, so a failed search must not be remembered. The 64 pixel
    // file comes back at the 32 asked for.
    const QImage lecteur = images.icone({"absente.desktop", "lecteur.desktop"}, 32);
    EXPECT_EQ(lecteur.size(), QSize(32, 32));
    EXPECT_EQ(lecteur.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(images.icone({"gpodder.desktop"}, 64).pixelColor(10, 10), QColor(Qt::blue));
    // The entry exists but its icon is found nowhere: the result is null, as for an app that isn't
    // installed.
    EXPECT_TRUE(images.icone({"sans-icone.desktop"}, 32).isNull());

    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
}

} // namespace
