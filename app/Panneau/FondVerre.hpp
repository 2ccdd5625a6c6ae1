#pragma once
// The glass behind a window's content: a rounded rectangle of the appearance's ground under the window's
// tint, slightly see-through when a compositor blends windows and opaque otherwise, with a hairline edge.
// Given a pre-rendered backdrop (`fondRendu`), the glass imitates the real thing with it instead: the
// blurred backdrop under the tint and a lightening veil, and a soft shadow around the shape.
// Painted in C++: Qt's graphical effects draw nothing with the software renderer, and `clip` only clips to
// rectangles.

#include "app/Panneau/FondRendu.hpp"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariant>

#include <optional>

class QPainterPath;

namespace Auralin {

class FondVerre : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(qreal rayon READ rayon WRITE regleRayon NOTIFY aspectChange)
    // The tint; an invalid colour (the default) is the appearance's own.
    Q_PROPERTY(QColor voile READ voile WRITE regleVoile NOTIFY aspectChange)
    Q_PROPERTY(bool sombre READ sombre WRITE regleSombre NOTIFY aspectChange)
    Q_PROPERTY(bool compositeur READ compositeur WRITE regleCompositeur NOTIFY aspectChange)
    // A FondRendu, or nothing (the default) for the plain glass.
    Q_PROPERTY(QVariant fondRendu READ fondRenduVariant WRITE regleFondRenduVariant NOTIFY aspectChange)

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
    const std::optional<FondRendu>& fondRendu() const { return fondRendu_; }
    void regleFondRendu(std::optional<FondRendu> fondRendu);

    void paint(QPainter* peintre) override;

Q_SIGNALS:
    void aspectChange();

private:
    template <typename T> void regle(T& champ, const T& valeur);
    QVariant fondRenduVariant() const;
    void regleFondRenduVariant(const QVariant& fondRendu);
    void peinsImitation(QPainter& peintre, const QPainterPath& forme);
    void peinsBord(QPainter& peintre, qreal rayon);

    qreal rayon_ = 0;
    QColor voile_;
    bool sombre_ = false;
    bool compositeur_ = false;
    std::optional<FondRendu> fondRendu_;
};

} // namespace Auralin
