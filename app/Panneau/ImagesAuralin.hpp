#pragma once
// The program's own pictures: the tray icon's drawing and the application's icon, light and dark. They are
// SVG files of the program's resources (images/), rasterised on demand.

#include <QColor>
#include <QImage>
#include <QString>

namespace Auralin::ImagesAuralin {

// The tray icon's drawing in black on transparent, at four times its 18-pixel size; a null image when the
// drawing is missing.
QImage barre();

// The drawing in `encre` alone, for a view that knows the background it draws on.
QImage barreTeinte(const QColor& encre);

// The tray icon as the tray shows it. Nothing tells a program the colour of the bar its icon sits on (the
// desktop's appearance is a guess: many keep a dark bar in the light appearance), so the drawing is two-tone:
// its strokes in the appearance's ink (light when `sombre`, dark otherwise), ringed by a rim of the other
// tone. On a bar of the guessed tone the strokes show; on the other one the rim draws the same shape. The
// whole is at 0.55 opacity when dimmed (no room is on), and shows on a black and on a white bar either way.
QImage iconeBarre(bool attenuee, bool sombre);

// The two tones of the tray icon, for the measures of its contrast.
QColor encreBarre(bool sombre);
QColor bordBarre(bool sombre);

// The address of the application's icon for the views, in the dark appearance or the light one.
QString icone(bool sombre);

} // namespace Auralin::ImagesAuralin
