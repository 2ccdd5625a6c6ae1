/*
 * Checks that the styles of Police reach the screen with the intended measures. The first test
 * converts them to QFont directly; the others create the TexteStyle component by style name and
 * measure the item that Qt Quick laid out. Heights and offsets are compared exactly, because the
 * panel's layout adds them up.
 */
#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/Mesures.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/MoteurEssai.hpp"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

using namespace Auralin;

namespace {

TEST(Mesures, taillesEnPixelsEtTailleFractionnaire) {
    // Qt needs its application object before fonts can be used, so this call comes first.
    AuralinTests::applicationQt();
    const QFont titre = Mesures::qfont(Police::titre.fonte);
    EXPECT_EQ(titre.pixelSize(), 15);
    EXPECT_EQ(titre.weight(), QFont::DemiBold);
    EXPECT_EQ(Mesures::qfont(Police::titreFenetre.fonte).weight(), QFont::Bold);
    EXPECT_EQ(Mesures::qfont(Police::hautParleur).weight(), QFont::Medium);

    // 10.5 pixels is neither 10 nor 11: the size is kept as a fractional point size.
    const QFont licence = Mesures::qfont(Police::licence.fonte);
    // QFont takes whole pixels only, so 10.5 is stored in points: 10.5 × 72 / 96 = 7.875, which
    // the check converts back at 96 dots per inch.
    EXPECT_DOUBLE_EQ(licence.pointSizeF() * 96 / 72, 10.5);
    EXPECT_TRUE(QFontInfo(licence).fixedPitch());
    EXPECT_FALSE(QFontInfo(titre).fixedPitch());
}

// A text of each style, laid out by Qt Quick.
class TexteStyle : public testing::Test {
protected:
    // The component can go at the end of the call: the created item belongs to the caller, who
    // holds it through the pointer returned.
    std::unique_ptr<QQuickItem> texte(const QString& police, const QString& contenu) {
        QQmlComponent composant(&moteur_, vue("TexteStyle"));
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(
            composant.createWithInitialProperties({{"police", police}, {"text", contenu}})));
        EXPECT_TRUE(item) << composant.errorString().toStdString();
        return item;
    }

    AuralinTests::MoteurEssai essai_;
    // Refers into essai_, so it must stay declared after it.
    QQmlEngine& moteur_ = essai_.moteur;
};

TEST_F(TexteStyle, uneLigneALaHauteurExacteDuStyleQuellesQueSoientSesLettres) {
    // The second text has an accented capital and descenders, which could stretch a line sized
    // from its letters; both texts must give the same height.
    for (const QString& contenu : {QStringLiteral("ace"), QStringLiteral("Ég|pqÅ")}) {
        EXPECT_EQ(texte("titre", contenu)->height(), 18) << contenu.toStdString();
        EXPECT_EQ(texte("texteMention", contenu)->height(), 16);
        EXPECT_EQ(texte("licence", contenu)->height(), 14);
    }
}

TEST_F(TexteStyle, lesLettresMontentSansChangerLaMiseEnPage) {
    const auto titre = texte("titre", QStringLiteral("Salon"));
    const auto indicateur = texte("libelleIndicateur", QStringLiteral("Salon"));
    const auto artiste = texte("artiste", QStringLiteral("Salon"));
    // The letters are drawn 1 pixel higher, which shows in scene coordinates, while y() below
    // stays 0: a column or row that places the item does not see the shift.
    EXPECT_EQ(titre->mapToScene(QPointF(0, 0)).y(), -1);
    EXPECT_EQ(indicateur->mapToScene(QPointF(0, 0)).y(), -0.5);
    EXPECT_EQ(artiste->mapToScene(QPointF(0, 0)).y(), 0);
    EXPECT_EQ(titre->y(), 0);
}

TEST_F(TexteStyle, unNomReseauNEstJamaisLuCommeDuBalisage) {
    const auto item = texte("piece", QStringLiteral("<b>Salon</b>"));
    // Plain text is set explicitly, since Qt's automatic format would read these tags as bold.
    EXPECT_EQ(item->property("textFormat").toInt(), Qt::PlainText);
}

} // namespace
