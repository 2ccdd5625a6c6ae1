/*
 * Paints a dashed rounded outline from two properties, a radius and a colour. Setting a different
 * value asks for a repaint and signals the change; an equal value does neither.
 */
#include "app/Panneau/CadrePointille.hpp"

#include <QPainter>
#include <QPen>

namespace Auralin {

CadrePointille::CadrePointille(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CadrePointille::regleRayon(qreal rayon) {
    if (rayon_ == rayon) return;
    rayon_ = rayon;
    update();
    Q_EMIT aspectChange();
}

void CadrePointille::regleCouleur(const QColor& couleur) {
    if (couleur_ == couleur) return;
    couleur_ = couleur;
    update();
    Q_EMIT aspectChange();
}

void CadrePointille::paint(QPainter* peintre) {
    // 4 on, 4 off, in the pen's widths (1).
    QPen trait(couleur_, 1);
    trait.setDashPattern({4, 4});
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setPen(trait);
    peintre->setBrush(Qt::NoBrush);
    // The pen straddles its path: moved in by half its width, the stroke stays inside the item.
    // The radius shrinks by the same 0.5 (12 gives 11.5) and stops at 0.
    const QRectF interieur = boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal rayon = std::max<qreal>(rayon_ - 0.5, 0);
    peintre->drawRoundedRect(interieur, rayon, rayon);
}

} // namespace Auralin
