#pragma once
// A rectangle on the screen in the desktop's coordinates: x grows rightwards and y downwards, as in Qt and X11.

namespace Auralin {

struct Rectangle {
    double x = 0;
    double y = 0;
    double largeur = 0;
    double hauteur = 0;

    double droite() const { return x + largeur; }
    double bas() const { return y + hauteur; }

    bool operator==(const Rectangle&) const = default;
};

} // namespace Auralin
