#pragma once
// The ground of a room tile: its background, the volume fill from the leading edge, and its 1-pixel border
// inside the edge, all within the tile's rounded shape. Painted in C++ because QML's `clip` only clips to
// rectangles.

#include <QColor>
#include <QQuickPaintedItem>

namespace Auralin {

class FondTuile : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal rayon MEMBER rayon_ NOTIFY aspectChange)
    // The share of the width filled, 0 to 1; negative: no fill.
    Q_PROPERTY(qreal niveau MEMBER niveau_ NOTIFY aspectChange)
    Q_PROPERTY(QColor fond MEMBER fond_ NOTIFY aspectChange)
    Q_PROPERTY(QColor remplissage MEMBER remplissage_ NOTIFY aspectChange)
    Q_PROPERTY(QColor bord MEMBER bord_ NOTIFY aspectChange)

public:
    explicit FondTuile(QQuickItem* parent = nullptr);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    qreal rayon_ = 16;
    qreal niveau_ = -1;
    QColor fond_;
    QColor remplissage_;
    QColor bord_;
};

} // namespace Auralin
