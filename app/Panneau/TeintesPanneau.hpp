#pragma once
// The fills of the panel's common pieces, chosen from the appearance (dark or light).

#include "app/Panneau/Couleur.hpp"

#include <optional>

namespace Auralin::TeintesPanneau {

// The glass behind a window's content. Linux has no system glass material: the glass is a plain fill of the
// appearance's ground, slightly see-through when a compositor blends windows, opaque otherwise (without a
// compositor a see-through pixel shows black). Over it lies the tint: `voile` when given, else white of
// level 64/255 (dark) or 217/255 (light) at half opacity.
Couleur verre(bool sombre, std::optional<Couleur> voile, bool compositeur);

// A shaped button's fill (the footer's options button, the header's round buttons): ink at 0.28 / 0.16 when
// drawn pressed in, 0.22 / 0.14 while hovered or held, 0.14 / 0.08 at rest (dark / light). The action
// button's capsule uses the last two rows.
Couleur fondBouton(bool sombre, bool enfonce, bool survoleOuAppuye);

} // namespace Auralin::TeintesPanneau
