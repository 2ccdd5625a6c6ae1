#pragma once
// How an icon shows on a bar of one colour: the contrast ratio of each of its pixels, laid over the bar,
// against the bar (the WCAG ratio, from 1 to 21; 3 is the least for a graphic's strokes).

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace AuralinTests {

inline double luminance(const QColor& couleur) {
    const auto lineaire = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lineaire(couleur.redF()) + 0.7152 * lineaire(couleur.greenF()) + 0.0722 * lineaire(couleur.blueF());
}

inline double contraste(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The icon's pixel at (x, y) as the bar shows it.
inline QColor surBarre(const QImage& icone, int x, int y, const QColor& barre) {
    const QColor pixel = icone.pixelColor(x, y);
    const double a = pixel.alphaF();
    return QColor::fromRgbF(float(pixel.redF() * a + barre.redF() * (1 - a)),
                            float(pixel.greenF() * a + barre.greenF() * (1 - a)),
                            float(pixel.blueF() * a + barre.blueF() * (1 - a)));
}

// The pixel shows on the bar: a contrast of 3:1 at least.
inline bool visible(const QImage& icone, int x, int y, const QColor& barre) {
    return contraste(surBarre(icone, x, y, barre), barre) >= 3.0;
}

// What of a picture shows on the bar: how many pixels, and the rectangle they span.
struct Visibles {
    int nombre = 0;
    QRect etendue;
};

inline Visibles visibles(const QImage& image, const QColor& barre) {
    Visibles resultat;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (visible(image, x, y, barre)) {
                ++resultat.nombre;
                resultat.etendue |= QRect(x, y, 1, 1);
            }
    return resultat;
}

} // namespace AuralinTests
