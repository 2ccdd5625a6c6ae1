#pragma once
// The program's own pictures: the tray icon's drawing and the application's icon, light and dark. They are
// SVG files of the program's resources (images/), rasterised on demand.

#include <QImage>
#include <QString>

namespace Auralin::ImagesAuralin {

// The tray icon's drawing in black on transparent, at four times its 18-pixel size; a null image when the
// drawing is missing.
QImage barre();

// The tray icon as the tray shows it: the drawing in `encre`, at 0.55 opacity when dimmed (no room is on).
QImage iconeBarre(bool attenuee, const QColor& encre);

// The address of the application's icon for the views, in the dark appearance or the light one.
QString icone(bool sombre);

} // namespace Auralin::ImagesAuralin
