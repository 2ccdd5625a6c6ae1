#include "app/Panneau/ImagesAuralin.hpp"

#include "app/Panneau/TramesIcones.hpp"

#include <QPainter>

namespace Auralin::ImagesAuralin {

namespace {

// The rim's width in raster pixels: 1.25 of the icon's 18 points at four pixels each. Wide enough to show at
// the 16 to 24 pixels trays draw icons at; narrow enough to keep the speaker's holes open.
constexpr int rayonBord = 5;

QImage vide(QSize taille) {
    QImage image(taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage teinte(const QImage& dessin, const QColor& encre) {
    QImage image = vide(dessin.size());
    QPainter peintre(&image);
    peintre.drawImage(0, 0, dessin);
    peintre.setCompositionMode(QPainter::CompositionMode_SourceIn);
    peintre.fillRect(image.rect(), encre);
    return image;
}

} // namespace

QImage barre() { return TramesIcones::rasterise(QStringLiteral(":/Auralin/Panneau/images/barre.svg")); }

QImage barreTeinte(const QColor& encre) {
    const QImage dessin = barre();
    return dessin.isNull() ? dessin : teinte(dessin, encre);
}

QColor encreBarre(bool sombre) { return sombre ? QColor(Qt::white) : QColor(0x1A, 0x1A, 0x1A); }

QColor bordBarre(bool sombre) { return encreBarre(!sombre); }

QImage iconeBarre(bool attenuee, bool sombre) {
    const QImage dessin = barre();
    if (dessin.isNull()) return dessin;
    // The rim: the drawing spread over a disc, under the strokes. The drawing leaves a margin of more than
    // the rim's width inside its frame.
    const QImage bord = teinte(dessin, bordBarre(sombre));
    QImage deuxTons = vide(dessin.size());
    {
        QPainter peintre(&deuxTons);
        for (int dy = -rayonBord; dy <= rayonBord; ++dy)
            for (int dx = -rayonBord; dx <= rayonBord; ++dx)
                if (dx * dx + dy * dy <= rayonBord * rayonBord) peintre.drawImage(dx, dy, bord);
        peintre.drawImage(0, 0, teinte(dessin, encreBarre(sombre)));
    }
    if (!attenuee) return deuxTons;
    // Dimmed as one picture: the rim does not show through the strokes.
    QImage image = vide(dessin.size());
    QPainter peintre(&image);
    peintre.setOpacity(0.55);
    peintre.drawImage(0, 0, deuxTons);
    return image;
}

QString icone(bool sombre) {
    return sombre ? QStringLiteral("qrc:/Auralin/Panneau/images/auralin-sombre.svg")
                  : QStringLiteral("qrc:/Auralin/Panneau/images/auralin.svg");
}

} // namespace Auralin::ImagesAuralin
