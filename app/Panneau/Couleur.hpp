#pragma once
// A colour as the panel's decisions compute it: sRGB components and opacity, each from 0 to 1, not
// premultiplied. The views turn it into their toolkit's colour only where they draw.

namespace Auralin {

struct Couleur {
    double rouge = 0;
    double vert = 0;
    double bleu = 0;
    double opacite = 1;

    // The ink of the panel: white in the dark appearance, black in the light one, at `opacite`.
    static Couleur encre(bool sombre, double opacite) {
        const double niveau = sombre ? 1 : 0;
        return {niveau, niveau, niveau, opacite};
    }

    bool operator==(const Couleur&) const = default;
};

} // namespace Auralin
