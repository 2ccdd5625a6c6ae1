#pragma once
// A dashed hairline drawn inside the edge of a rounded rectangle, without fill: the outline of a card that
// stands for something absent. Painted in C++: Qt Quick's rectangles draw only solid borders.

#include <QColor>
#include <QQuickPaintedItem>

namespace Auralin {

class CadrePointille : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal rayon READ rayon WRITE regleRayon NOTIFY aspectChange)
    Q_PROPERTY(QColor couleur READ couleur WRITE regleCouleur NOTIFY aspectChange)

public:
    explicit CadrePointille(QQuickItem* parent = nullptr);

    qreal rayon() const { return rayon_; }
    const QColor& couleur() const { return couleur_; }
    void regleRayon(qreal rayon);
    void regleCouleur(const QColor& couleur);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    qreal rayon_ = 0;
    QColor couleur_;
};

} // namespace Auralin
