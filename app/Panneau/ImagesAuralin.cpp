#include "app/Panneau/ImagesAuralin.hpp"

#include "app/Panneau/TramesIcones.hpp"

#include <QPainter>

namespace Auralin::ImagesAuralin {

QImage barre() { return TramesIcones::rasterise(QStringLiteral(":/Auralin/Panneau/images/barre.svg")); }

QImage iconeBarre(bool attenuee, const QColor& encre) {
    const QImage dessin = barre();
    if (dessin.isNull()) return dessin;
    QImage teinte(dessin.size(), QImage::Format_ARGB32_Premultiplied);
    teinte.fill(Qt::transparent);
    QPainter peintre(&teinte);
    peintre.setOpacity(attenuee ? 0.55 : 1.0);
    peintre.drawImage(0, 0, dessin);
    peintre.setOpacity(1.0);
    peintre.setCompositionMode(QPainter::CompositionMode_SourceIn);
    peintre.fillRect(teinte.rect(), encre);
    return teinte;
}

QString icone(bool sombre) {
    return sombre ? QStringLiteral("qrc:/Auralin/Panneau/images/auralin-sombre.svg")
                  : QStringLiteral("qrc:/Auralin/Panneau/images/auralin.svg");
}

} // namespace Auralin::ImagesAuralin
