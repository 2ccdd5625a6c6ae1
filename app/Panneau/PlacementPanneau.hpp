#pragma once
// Where the panel and its options menu go on the screen. The panel drops from the tray icon: its top edge at
// the icon's bottom, its left edge at the icon's, kept 12 points inside the usable area of the screen (the
// right-hand margin wins when the panel is wider than the area). Trays at the bottom of the screen are common
// on Linux: when the panel does not fit below the icon and there is more room above, it rises from the
// icon's top instead.

#include "app/Panneau/Rectangle.hpp"

#include <optional>

namespace Auralin::PlacementPanneau {

inline constexpr double marge = 12;

// `repere` is the tray icon's geometry when the tray gives one (XEmbed), else the pointer as an empty
// rectangle where it was when the icon was activated (StatusNotifierItem hosts give no geometry), else none:
// the panel then goes at the top right of the usable area. `zone` is the usable area of the screen holding
// `repere` (none without any screen: the area is then empty, at the origin). None when the size is not
// greater than 0 in both directions.
std::optional<Rectangle> panneau(double largeur, double hauteur, std::optional<Rectangle> repere,
                                 std::optional<Rectangle> zone);

// The options menu over the panel's bottom right corner: its right edge 10 points inside the panel's, its
// bottom edge 40 points above the panel's bottom; a menu too tall for that hangs down from 8 points above the
// panel's bottom edge. None while the menu's height is not known (not greater than 0). Given the usable area
// of the screen, a hanging menu that would pass its bottom rises until it ends there (never above the area's
// top): on a small screen its last rows, Quit among them, stay within reach.
std::optional<Rectangle> menu(const Rectangle& panneau, double largeur, double hauteur,
                              std::optional<Rectangle> zone = std::nullopt);

} // namespace Auralin::PlacementPanneau
