/*
 * Computes the panel's fills from the appearance: verre() blends a tint over a ground colour into
 * one flat colour, and fondBouton() picks an ink opacity from the button's state.
 */
#include "app/Panneau/TeintesPanneau.hpp"

namespace Auralin::TeintesPanneau {

namespace {

// `dessus` laid over `dessous` (source-over, components not premultiplied).
Couleur superpose(const Couleur& dessus, const Couleur& dessous) {
    const double opacite = dessus.opacite + dessous.opacite * (1 - dessus.opacite);
    // Two fully transparent colours would leave a zero to divide by below.
    if (opacite <= 0)
        return {};
    const auto composante = [&](double haut, double bas) {
        return (haut * dessus.opacite + bas * dessous.opacite * (1 - dessus.opacite)) / opacite;
    };
    return {composante(dessus.rouge, dessous.rouge), composante(dessus.vert, dessous.vert),
            composante(dessus.bleu, dessous.bleu), opacite};
}

} // namespace

Couleur verre(bool sombre, std::optional<Couleur> voile, bool compositeur) {
    const double opaciteSol = compositeur ? 0.9 : 1;
    const Couleur sol = sombre ? Couleur{30 / 255.0, 30 / 255.0, 32 / 255.0, opaciteSol}
                               : Couleur{242 / 255.0, 242 / 255.0, 244 / 255.0, opaciteSol};
    const double blanc = (sombre ? 64 : 217) / 255.0;
    // Dark, with a compositor and no voile: the opacity is 0.5 + 0.9 × 0.5 = 0.95, and red is (64
    // × 0.5 + 30 × 0.45) / 0.95, about 48 out of 255.
    return superpose(voile.value_or(Couleur{blanc, blanc, blanc, 0.5}), sol);
}

Couleur fondBouton(bool sombre, bool enfonce, bool survoleOuAppuye) {
    // Tested first, so a button both pressed in and hovered takes the stronger ink.
    if (enfonce)
        return Couleur::encre(sombre, sombre ? 0.28 : 0.16);
    if (survoleOuAppuye)
        return Couleur::encre(sombre, sombre ? 0.22 : 0.14);
    return Couleur::encre(sombre, sombre ? 0.14 : 0.08);
}

} // namespace Auralin::TeintesPanneau
