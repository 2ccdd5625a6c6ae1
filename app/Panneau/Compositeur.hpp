#pragma once
// Whether a compositor blends the windows of the desktop, so that a see-through window shows what lies behind
// it rather than black: always under Wayland; under X11 when a compositing manager holds the screen's
// _NET_WM_CM_S selection; never on other platforms (offscreen rendering has no desktop behind it).

namespace Auralin {

// Needs the QGuiApplication.
bool compositeurActif();

} // namespace Auralin
