#pragma once
// An image that fills a rounded square, cropped to it (the track's artwork). Painted in C++: `clip` only
// clips to rectangles, and the software renderer draws no opacity mask.

#include <QImage>
#include <QQuickPaintedItem>

namespace Auralin {

class ImageArrondie : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE regleImage NOTIFY aspectChange)
    Q_PROPERTY(qreal rayon READ rayon WRITE regleRayon NOTIFY aspectChange)

public:
    explicit ImageArrondie(QQuickItem* parent = nullptr);

    const QImage& image() const { return image_; }
    qreal rayon() const { return rayon_; }
    void regleImage(const QImage& image);
    void regleRayon(qreal rayon);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    QImage image_;
    qreal rayon_ = 0;
};

} // namespace Auralin
