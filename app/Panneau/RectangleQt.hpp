#pragma once
// Qt's integer rectangles (windows, screens, the tray icon) as the placement of the panel reckons them.

#include "app/Panneau/Rectangle.hpp"

#include <QRect>

namespace Auralin {

inline Rectangle rectangle(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

} // namespace Auralin
