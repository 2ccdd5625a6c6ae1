/*
 * Checks how SVG drawings become images: the program's own set, the keeping of results, the
 * refusal of unusable files, and the colouring done on request. Apart from the first test, each
 * one writes small files into its own temporary folder and rasterises them from there. The kept
 * images go through a TramesIcones built on that folder, which the image provider then reads;
 * files that are no drawing go straight to the static rasterise.
 */
#include "app/Panneau/FournisseurIcones.hpp"
#include "app/Panneau/TramesIcones.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Auralin;

namespace {

// ASSERT_TRUE returns from this helper only, so the calling test goes on after a failed open. The
// file is closed on return, so its content is there for the reader that follows.
void ecris(const QString& chemin, const QByteArray& contenu) {
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(contenu);
}

// Twice as wide as high, so that swapped sides would show: at four times its size it gives 40 by
// 20.
const QByteArray carre = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="5"><rect width="10" height="5" fill="#000"/></svg>)";

TEST(Icones, chaqueDessinDuProgrammeSeTrameAQuatreFoisSaTaille) {
    AuralinTests::applicationQt();
    for (Icone icone : toutesLesIcones) {
        const QImage trame = TramesIcones::programme().trame(icone);
        ASSERT_FALSE(trame.isNull()) << nom(icone);
        EXPECT_EQ(trame.size(), QSize(80, 80)) << nom(icone);
        // Something is drawn, and the corners are left transparent.
        EXPECT_EQ(trame.pixelColor(0, 0).alpha(), 0) << nom(icone);
    }
    EXPECT_EQ(iconeNommee("homepod2"), Icone::homepod2);
    // Names are matched with their case.
    EXPECT_EQ(iconeNommee("Homepod2"), std::nullopt);
}

TEST(Icones, unDessinManquantOuLuEstGardeSansRelireLeDossier) {
    AuralinTests::applicationQt();
    QTemporaryDir dossier;
    ecris(dossier.filePath("play.svg"), carre);
    TramesIcones trames(dossier.path());

    // Asking before the file exists is what records the absence; the second request must then
    // ignore the new file.
    EXPECT_TRUE(trames.trame(Icone::pause).isNull());
    ecris(dossier.filePath("pause.svg"), carre); // appears later: still missing for this run
    EXPECT_TRUE(trames.trame(Icone::pause).isNull());

    EXPECT_EQ(trames.trame(Icone::play).size(), QSize(40, 20));
    QFile::remove(dossier.filePath("play.svg"));
    EXPECT_EQ(trames.trame(Icone::play).size(), QSize(40, 20));
}

TEST(Icones, unFichierQuiNEstPasUnDessinNeDonneRien) {
    AuralinTests::applicationQt();
    QTemporaryDir dossier;
    ecris(dossier.filePath("texte.svg"), "pas du SVG");
    ecris(dossier.filePath("vide.svg"), R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.2" height="9"/>)");
    ecris(dossier.filePath("enorme.svg"),
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000000000" height="2000000000"/>)");
    ASSERT_EQ(mkfifo(dossier.filePath("tube.svg").toLocal8Bit().constData(), 0600), 0); // would block a reader
    for (const char* fichier : {"texte.svg", "vide.svg", "enorme.svg", "tube.svg", "absent.svg"})
        EXPECT_TRUE(TramesIcones::rasterise(dossier.filePath(fichier)).isNull()) << fichier;
}

TEST(Icones, leFournisseurColoreLesModelesEtGardeLesCouleursDeLAvertissement) {
    AuralinTests::applicationQt();
    QTemporaryDir dossier;
    ecris(dossier.filePath("bars.svg"), carre);
    ecris(dossier.filePath("warn.svg"), QByteArray(carre).replace("#000", "#f5a623"));
    TramesIcones trames(dossier.path());
    FournisseurIcones fournisseur(trames);
    QSize taille;

    const QImage barres = fournisseur.requestImage("bars/3366cc", &taille, QSize(20, 20));
    // The size reported is that of the kept image, 40 by 20, not the 20 by 20 asked for; (20, 10)
    // is therefore its centre.
    EXPECT_EQ(taille, QSize(40, 20));
    EXPECT_EQ(barres.pixelColor(20, 10), QColor(0x33, 0x66, 0xcc));
    EXPECT_EQ(fournisseur.requestImage("warn/3366cc", &taille, {}).pixelColor(20, 10), QColor(0xf5, 0xa6, 0x23));

    // A missing drawing keeps its square empty at the size asked for.
    const QImage absente = fournisseur.requestImage("check/ffffff", &taille, QSize(16, 16));
    EXPECT_EQ(taille, QSize(16, 16));
    EXPECT_EQ(absente.pixelColor(8, 8).alpha(), 0);
    EXPECT_EQ(fournisseur.requestImage("inconnue/ffffff", &taille, QSize(12, 12)).size(), QSize(12, 12));
}

} // namespace
