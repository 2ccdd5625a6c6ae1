/*
 * Pure geometry for the panel and its options menu: sizes and screen areas go in, a rectangle
 * comes out, and nothing is remembered between calls.
 */
#include "app/Panneau/PlacementPanneau.hpp"

#include <algorithm>

namespace Auralin::PlacementPanneau {

std::optional<Rectangle> panneau(double largeur, double hauteur, std::optional<Rectangle> repere,
                                 std::optional<Rectangle> zone) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(largeur > 0) || !(hauteur > 0))
        return std::nullopt;
    const Rectangle v = zone.value_or(Rectangle{});
    if (!repere) {
        if (!zone)
            return Rectangle{0, 0, largeur, hauteur};
        return Rectangle{v.droite() - marge - largeur, v.y, largeur, hauteur};
    }
    const Rectangle& r = *repere;
    // The right-hand limit is applied last, so it wins. In an area from 0 to 1920, a 360-wide
    // panel under an icon at 1800 moves to 1920 − 12 − 360 = 1548.
    const double x = std::min(std::max(r.x, v.x + marge), v.droite() - marge - largeur);
    const double sousIcone = std::max(v.y, r.bas());
    const double placeDessous = v.bas() - sousIcone;
    const double placeDessus = std::min(v.bas(), r.y) - v.y;
    // With an area from 0 to 1080 and an icon from 1040 to 1080, a 500-high panel has 0 below and
    // 1040 above: its top goes to 540.
    if (zone && hauteur > placeDessous && placeDessus > placeDessous)
        return Rectangle{x, std::min(v.bas(), r.y) - hauteur, largeur, hauteur};
    return Rectangle{x, sousIcone, largeur, hauteur};
}

std::optional<Rectangle> menu(const Rectangle& panneau, double largeur, double hauteur,
                              std::optional<Rectangle> zone) {
    if (!(hauteur > 0))
        return std::nullopt;
    const double x = panneau.droite() - 10 - largeur;
    // For a 600-high panel and a 200-high menu, 600 − 40 − 200 = 360: the menu starts 360 below
    // the panel's top. A negative result means it does not fit.
    const double espace = panneau.hauteur - 12 - 24 - 4 - hauteur;
    double haut = espace >= 0 ? panneau.y + espace : panneau.bas() - 8;
    if (zone && haut + hauteur > zone->bas()) haut = std::max(zone->y, zone->bas() - hauteur);
    return Rectangle{x, haut, largeur, hauteur};
}

} // namespace Auralin::PlacementPanneau
