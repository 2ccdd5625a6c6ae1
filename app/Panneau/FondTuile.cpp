/*
 * Paints ground, volume fill and border in that order, and repaints on `aspectChange`, which all
 * the properties share.
 */
#include "app/Panneau/FondTuile.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Auralin {

FondTuile::FondTuile(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &FondTuile::aspectChange, this, [this] { update(); });
}

void FondTuile::paint(QPainter* peintre) {
    const QRectF cadre = boundingRect();
    // At most half the shorter side: 16 on a 40 by 20 tile becomes 10.
    const qreal rayon = std::min({rayon_, cadre.width() / 2, cadre.height() / 2});
    QPainterPath forme;
    forme.addRoundedRect(cadre, rayon, rayon);
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->fillPath(forme, fond_);
    if (niveau_ >= 0) {
        peintre->save();
        // Keeps the fill's square corners inside the rounded shape.
        peintre->setClipPath(forme);
        peintre->fillRect(QRectF(0, 0, std::clamp<qreal>(niveau_, 0, 1) * cadre.width(), cadre.height()),
                          remplissage_);
        peintre->restore();
    }
    QPainterPath bord;
    // The half-pixel inset puts the whole 1-pixel stroke inside the edge.
    bord.addRoundedRect(cadre.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(rayon - 0.5, 0),
                        std::max<qreal>(rayon - 0.5, 0));
    peintre->strokePath(bord, QPen(bord_, 1));
}

} // namespace Auralin
