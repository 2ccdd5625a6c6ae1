#pragma once
// The key source of a Linux desktop: the volume keys grabbed on the X11 display (plateforme/ClavierX11).

#include "app/Etat/SourceTouches.hpp"

#include <memory>
#include <variant>

namespace Auralin {

// A `FabriqueSourceTouches`: the source over the display named by DISPLAY, or why there is none.
std::variant<std::unique_ptr<SourceTouches>, RefusTouches>
ouvreSourceTouchesX11(SourceTouches::Rappels rappels);

// Whether the keys can be listened to at all in this session: an X11 display accepts a client now.
bool touchesX11Disponibles();

} // namespace Auralin
