/*
 * Paints an image clipped to a rounded frame. Both setters request a repaint and share one change
 * signal, and the next paint reads the values they stored.
 */
#include "app/Panneau/ImageArrondie.hpp"

#include <QPainter>
#include <QPainterPath>

namespace Auralin {

ImageArrondie::ImageArrondie(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ImageArrondie::regleImage(const QImage& image) {
    image_ = image;
    update();
    Q_EMIT aspectChange();
}

void ImageArrondie::regleRayon(qreal rayon) {
    // Setting the same radius again neither repaints nor notifies.
    if (rayon_ == rayon) return;
    rayon_ = rayon;
    update();
    Q_EMIT aspectChange();
}

void ImageArrondie::paint(QPainter* peintre) {
    // Until an image is set, the item stays transparent.
    if (image_.isNull()) return;
    const QRectF cadre = boundingRect();
    QPainterPath forme;
    forme.addRoundedRect(cadre, rayon_, rayon_);
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setRenderHint(QPainter::SmoothPixmapTransform);
    peintre->setClipPath(forme);
    // Aspect fill: the image's shorter side spans the square, the rest is cropped evenly.
    const QSizeF taille = QSizeF(image_.size()).scaled(cadre.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 by 100 image in a 50-pixel square scales to 100 by 50 and starts at x = -25, so 25
    // pixels go on each side.
    const QRectF cible(cadre.center().x() - taille.width() / 2, cadre.center().y() - taille.height() / 2,
                       taille.width(), taille.height());
    peintre->drawImage(cible, image_);
}

} // namespace Auralin
