#pragma once
// The glass behind a window's content: a rounded rectangle of the appearance's ground under the window's
// tint, slightly see-through when a compositor blends windows and opaque otherwise, with a hairline edge.
// Painted in C++: Qt's graphical effects draw nothing with the software renderer, and `clip` only clips to
// rectangles.

#include <QColor>
#include <QQuickPaintedItem>

namespace Auralin {

class FondVerre : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal rayon READ rayon WRITE regleRayon NOTIFY aspectChange)
    // The tint; an invalid colour (the default) is the appearance's own.
    Q_PROPERTY(QColor voile READ voile WRITE regleVoile NOTIFY aspectChange)
    Q_PROPERTY(bool sombre READ sombre WRITE regleSombre NOTIFY aspectChange)
    Q_PROPERTY(bool compositeur READ compositeur WRITE regleCompositeur NOTIFY aspectChange)

public:
    explicit FondVerre(QQuickItem* parent = nullptr);

    qreal rayon() const { return rayon_; }
    QColor voile() const { return voile_; }
    bool sombre() const { return sombre_; }
    bool compositeur() const { return compositeur_; }
    void regleRayon(qreal rayon);
    void regleVoile(const QColor& voile);
    void regleSombre(bool sombre);
    void regleCompositeur(bool compositeur);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    template <typename T> void regle(T& champ, const T& valeur);

    qreal rayon_ = 0;
    QColor voile_;
    bool sombre_ = false;
    bool compositeur_ = false;
};

} // namespace Auralin
