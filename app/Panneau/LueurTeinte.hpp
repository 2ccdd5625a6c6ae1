#pragma once
// The soft glow of the playing artwork's colour that spills from the panel's top-left corner: an ellipse of
// the colour, blurred, cut to the panel's rounded shape. Painted in C++ as a radial fall-off: Qt's blur
// effects draw nothing with the software renderer.

#include <QColor>
#include <QQuickPaintedItem>

namespace Auralin {

class LueurTeinte : public QQuickPaintedItem {
    Q_OBJECT
    // Invalid: nothing is drawn.
    Q_PROPERTY(QColor couleur READ couleur WRITE regleCouleur NOTIFY aspectChange)
    Q_PROPERTY(bool sombre READ sombre WRITE regleSombre NOTIFY aspectChange)

public:
    explicit LueurTeinte(QQuickItem* parent = nullptr);

    const QColor& couleur() const { return couleur_; }
    bool sombre() const { return sombre_; }
    void regleCouleur(const QColor& couleur);
    void regleSombre(bool sombre);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    QColor couleur_;
    bool sombre_ = false;
};

} // namespace Auralin
