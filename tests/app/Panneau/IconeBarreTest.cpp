// The tray icon shows on any bar: nothing tells the program the bar's colour, so on a black bar and on a
// white one, dimmed or not, in either appearance, the drawing's outline is traced by pixels at 3:1 against
// the bar (the contrast ratio of WCAG). The single-ink icon it replaces (#1A1A1A in the light appearance) vanished on a black bar.

#include "app/Panneau/ImagesAuralin.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/app/Panneau/CheminCapture.hpp"
#include "tests/app/Panneau/ContrasteBarre.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

using namespace Auralin;

namespace {

// The share of the drawing's edge (its pixels that touch an undrawn one) with a pixel that shows on the bar
// at most one pixel away.
double bordTrace(const QImage& dessin, const QImage& icone, const QColor& barre) {
    const auto trace = [&](int x, int y) { return dessin.pixelColor(x, y).alpha() >= 128; };
    int bord = 0, vus = 0;
    for (int y = 1; y < dessin.height() - 1; ++y)
        for (int x = 1; x < dessin.width() - 1; ++x) {
            if (!trace(x, y) || (trace(x - 1, y) && trace(x + 1, y) && trace(x, y - 1) && trace(x, y + 1))) continue;
            ++bord;
            bool vu = false;
            for (int dy = -1; dy <= 1 && !vu; ++dy)
                for (int dx = -1; dx <= 1 && !vu; ++dx)
                    vu = AuralinTests::visible(icone, x + dx, y + dy, barre);
            vus += vu;
        }
    return bord > 0 ? double(vus) / bord : 0;
}

TEST(IconeBarre, lesTraitsSeVoientSurUneBarreNoireEtSurUneBlancheAttenueeOuNon) {
    AuralinTests::applicationQt();
    const QImage dessin = ImagesAuralin::barre();
    ASSERT_FALSE(dessin.isNull());
    int traces = 0;
    for (int y = 0; y < dessin.height(); ++y)
        for (int x = 0; x < dessin.width(); ++x)
            traces += dessin.pixelColor(x, y).alpha() >= 128;

    QImage planche(4 * 2 * (dessin.width() + 8), dessin.height() + 8, QImage::Format_ARGB32_Premultiplied);
    QPainter peintre(&planche);
    int colonne = 0;
    for (const bool sombre : {false, true})
        for (const bool attenuee : {false, true}) {
            const QImage icone = ImagesAuralin::iconeBarre(attenuee, sombre);
            ASSERT_EQ(icone.size(), dessin.size());
            for (const QColor barre : {QColor(Qt::black), QColor(Qt::white)}) {
                const std::string cas = std::string(sombre ? "sombre" : "claire") + (attenuee ? ", atténuée" : "") +
                                        ", barre " + (barre == Qt::black ? "noire" : "blanche");
                // Nearly all of it: a few antialiased pixels of the dimmed rim fall just under 3:1.
                EXPECT_GE(bordTrace(dessin, icone, barre), 0.97) << cas;
                // Strokes, not a few dots: at least a third of the drawing's weight shows.
                EXPECT_GE(AuralinTests::visibles(icone, barre).nombre, traces / 3) << cas;
                const QRect ou(colonne++ * (dessin.width() + 8), 0, dessin.width() + 8, dessin.height() + 8);
                peintre.fillRect(ou, barre);
                peintre.drawImage(ou.topLeft() + QPoint(4, 4), icone);
            }
        }
    peintre.end();
    planche.save(AuralinTests::cheminCapture(QStringLiteral("icone-barre-noire-et-blanche")));

    // The drawing in one ink, as the volume indicator shows it on its own background, would not do.
    const QImage uneEncre = ImagesAuralin::barreTeinte(QColor(0x1A, 0x1A, 0x1A));
    EXPECT_LT(bordTrace(dessin, uneEncre, Qt::black), 0.01);
    EXPECT_GE(bordTrace(dessin, uneEncre, Qt::white), 0.97);
}

} // namespace
