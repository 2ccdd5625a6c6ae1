#include "app/Panneau/LueurTeinte.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Auralin {

namespace {

// The ellipse, its place from the top-left corner, the blur's reach and the panel's corner radius.
constexpr qreal largeur = 260;
constexpr qreal hauteur = 180;
constexpr qreal decalageX = -70;
constexpr qreal decalageY = -80;
constexpr qreal flou = 35;
constexpr qreal rayonPanneau = 28;

} // namespace

LueurTeinte::LueurTeinte(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LueurTeinte::regleCouleur(const QColor& couleur) {
    if (couleur_ == couleur) return;
    couleur_ = couleur;
    update();
    Q_EMIT aspectChange();
}

void LueurTeinte::regleSombre(bool sombre) {
    if (sombre_ == sombre) return;
    sombre_ = sombre;
    update();
    Q_EMIT aspectChange();
}

void LueurTeinte::paint(QPainter* peintre) {
    if (!couleur_.isValid()) return;
    QPainterPath panneau;
    panneau.addRoundedRect(boundingRect(), rayonPanneau, rayonPanneau);
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setClipPath(panneau);
    // A blurred disc seen as a fall-off over the ellipse's own radius: full inside, fading over twice the
    // blur's reach across its edge. Drawn in a unit circle stretched to the ellipse.
    const qreal demiLargeur = largeur / 2 + flou;
    const qreal demiHauteur = hauteur / 2 + flou;
    const QPointF centre(decalageX + largeur / 2, decalageY + hauteur / 2);
    peintre->translate(centre);
    peintre->scale(demiLargeur, demiHauteur);
    const qreal opacite = sombre_ ? 0.55 : 0.4;
    const qreal bordInterieur = (largeur / 2 - flou) / demiLargeur;
    QRadialGradient degrade(QPointF(0, 0), 1);
    QColor plein = couleur_;
    plein.setAlphaF(static_cast<float>(opacite));
    QColor milieu = couleur_;
    milieu.setAlphaF(static_cast<float>(opacite / 2));
    QColor vide = couleur_;
    vide.setAlphaF(0);
    degrade.setColorAt(0, plein);
    degrade.setColorAt(bordInterieur, plein);
    degrade.setColorAt((bordInterieur + 1) / 2, milieu);
    degrade.setColorAt(1, vide);
    peintre->setPen(Qt::NoPen);
    peintre->setBrush(degrade);
    peintre->drawEllipse(QPointF(0, 0), 1, 1);
}

} // namespace Auralin
