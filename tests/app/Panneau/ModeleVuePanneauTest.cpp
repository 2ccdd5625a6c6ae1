// The panel column's view model without a window: the artwork and the glow it gives, the tiles kept from one
// reading to the next, and the texts from outside (names from the network, titles) made harmless.

#include "tests/app/Panneau/ScenePanneau.hpp"

#include "app/Panneau/ModeleVuePanneau.hpp"
#include "app/Panneau/PochetteVue.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>

#include <cstdlib>

using namespace Auralin;

namespace {

PochetteEnEcoute::Octets png(QColor couleur) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return {octets.begin(), octets.end()};
}

LecturesPanneau morceau(std::optional<PochetteEnEcoute::Octets> pochette) {
    LecturesPanneau lectures;
    lectures.enTete = EnTete::morceau({AppSuivie::spotify, "Titre", std::nullopt,
                                       pochette ? std::optional(PochetteEnEcoute(pochette, std::nullopt)) : std::nullopt,
                                       true, false, true});
    return lectures;
}

class ModeleVuePanneauTest : public testing::Test {
protected:
    ModeleVuePanneauTest() { setenv("LANGUAGE", "en", 1); }
    ~ModeleVuePanneauTest() override { unsetenv("LANGUAGE"); }

    AuralinTests::ScenePanneau ecran;
    ModeleVuePanneau contenu{ecran.modele, ecran.essai.apps};
};

TEST_F(ModeleVuePanneauTest, laPochetteEtLaLueur) {
    contenu.regle(morceau(png(QColor(220, 30, 30))));
    EXPECT_TRUE(contenu.vue().value(QStringLiteral("aPochette")).toBool());
    EXPECT_EQ(contenu.vue().value(QStringLiteral("libellePochette")).toString(), QStringLiteral("Artwork"));
    ASSERT_TRUE(contenu.teinte().isValid());
    // The reduction blends a little: the artwork's colour within a tolerance.
    EXPECT_NEAR(contenu.teinte().red(), 220, 12);
    EXPECT_NEAR(contenu.teinte().green(), 30, 12);

    // Bytes that do not decode: the app's look, and without its icon no glow at all.
    contenu.regle(morceau(PochetteEnEcoute::Octets{'n', 'o', 'n'}));
    EXPECT_FALSE(contenu.vue().value(QStringLiteral("aPochette")).toBool());
    EXPECT_EQ(contenu.vue().value(QStringLiteral("libellePochette")).toString(), QStringLiteral("Spotify"));
    EXPECT_FALSE(contenu.teinte().isValid());

    // The app installed: its icon's colour.
    ecran.installe(AppSuivie::spotify);
    contenu.regle(morceau(std::nullopt));
    ASSERT_TRUE(contenu.teinte().isValid());
    EXPECT_GT(contenu.teinte().green(), contenu.teinte().red());

    // A process captured by its id: no glow.
    LecturesPanneau processus;
    processus.enTete = EnTete::sourceSeule({std::nullopt, "Test player", "Play"});
    contenu.regle(processus);
    EXPECT_FALSE(contenu.teinte().isValid());
    EXPECT_FALSE(contenu.vue().value(QStringLiteral("ouvrirSource")).toBool());
}

TEST_F(ModeleVuePanneauTest, unePochetteMasqueeLaisseVoirLApp) {
    Pochettes pochettes;
    const auto rouge = morceau(png(QColor(220, 30, 30))).enTete;
    const PochetteVue montree(*rouge.enMorceau(), false, pochettes);
    EXPECT_EQ(montree.image.pixelColor(4, 4), QColor(220, 30, 30));
    EXPECT_EQ(montree.libelle, QStringLiteral("Artwork"));
    const PochetteVue masquee(*rouge.enMorceau(), true, pochettes);
    EXPECT_TRUE(masquee.image.isNull());
    EXPECT_EQ(masquee.libelle, QStringLiteral("Spotify"));
}

TEST_F(ModeleVuePanneauTest, lesTuilesGardeesParPiece) {
    const auto a = Piece::factice("A", GenrePiece::homePod, EtatPiece::allumee(), 0.5);
    const auto b = Piece::factice("B", GenrePiece::homePod, EtatPiece::eteinte(), 0.5);
    QSignalSpy listes(&contenu, &ModeleVuePanneau::tuilesChange);
    LecturesPanneau lectures;
    lectures.pieces = {a, b};
    contenu.regle(lectures);
    ASSERT_EQ(listes.count(), 1);
    QObject* premiere = contenu.tuiles().front();

    // A new level is no new list: the tile (and a drag running on it) stays.
    lectures.pieces[0].volume = 0.8;
    contenu.regle(lectures);
    EXPECT_EQ(listes.count(), 1);
    EXPECT_EQ(contenu.tuiles().front(), premiere);

    // Another order is.
    lectures.pieces = {b, a};
    contenu.regle(lectures);
    EXPECT_EQ(listes.count(), 2);
    EXPECT_EQ(contenu.tuiles().back(), premiere);
}

TEST_F(ModeleVuePanneauTest, unTexteVenuDeDehorsResteDuTexteSimple) {
    LecturesPanneau lectures;
    lectures.pieces = {Piece::factice("Salon\nPirate\u202Eevil<b>gras</b>", GenrePiece::homePod,
                                      EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::pareFeu)))};
    contenu.regle(lectures);
    const auto* tuile = qobject_cast<ModeleTuile*>(contenu.tuiles().front());
    ASSERT_TRUE(tuile);
    for (const QString& texte : {tuile->nom(), tuile->explication(), tuile->etatLu()}) {
        EXPECT_FALSE(texte.contains(u'\n')) << texte.toStdString();
        EXPECT_FALSE(texte.contains(QChar(0x202E))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QStringLiteral("<b>gras</b>"))) << texte.toStdString();
    }

    // What a player says it plays follows the same rule.
    lectures.enTete = EnTete::morceau({AppSuivie::spotify, "Titre\u202Eevil<b>gras</b>",
                                       "Artiste\nPirate\u2067", std::nullopt, true, false, true});
    contenu.regle(lectures);
    EXPECT_EQ(contenu.vue().value("titre").toString(), QStringLiteral("Titre\uFFFDevil<b>gras</b>"));
    EXPECT_EQ(contenu.vue().value("secondeLigne").toString(), QStringLiteral("Artiste Pirate\uFFFD"));
}

// No speaker listed because the receivers seen announce AirPlay 1 only: the card names them, as plain text.
TEST_F(ModeleVuePanneauTest, sansPieceLaCarteNommeLesRecepteursAirPlay1Seul) {
    LecturesPanneau lectures;
    lectures.reseauLocal = AutorisationReseauLocal::probablementRefusee;
    contenu.regle(lectures);
    EXPECT_EQ(contenu.vue().value("aucunePieceExplication").toString().toStdString(),
              "Auralin needs the local network (avahi\u2011daemon and mDNS) to see your AirPlay speakers.");
    lectures.recepteursAirPlay1Seul = {"Cuisine\nPirate"};
    contenu.regle(lectures);
    EXPECT_TRUE(contenu.vue().value("aucunePieceRefusee").toBool());
    EXPECT_EQ(contenu.vue().value("aucunePieceExplication").toString().toStdString(),
              "Cuisine Pirate announces AirPlay 1 only, which Auralin doesn’t list. docs/linux.md in Auralin’s "
              "sources shows how to announce it as AirPlay too.");
}

} // namespace

namespace {

TEST(ModelePanneau, unDrapeauReglePareilNePreviensPersonne) {
    AuralinTests::applicationQt();
    ModelePanneau modele([](const std::filesystem::path&) { return true; }, TableIdentites::standard());
    QSignalSpy menu(&modele, &ModelePanneau::menuOuvertChange);
    modele.regleMenuOuvert(false);
    EXPECT_EQ(menu.count(), 0);
    modele.basculeMenu();
    modele.regleMenuOuvert(true);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_TRUE(modele.menuOuvert());
}

} // namespace
