#pragma once
// Makes the panel's C++ pieces known to a QML engine. After it, `import Auralin.Panneau` gives the painted
// items FondVerre, FondTuile, ImageArrondie, LueurTeinte and CadrePointille, the view-model types (made in C++
// only) and the singletons (the Palette given here, for this engine) and Mesures; "image://icones/…",
// "image://apps/…" and "image://auralin/barre/…" serve the drawings, the followed apps' icons and the tray
// icon's drawing. The views are files of the program's resources, loaded by URL
// (`vue("TuileVue")`).

#include <QUrl>

class QQmlEngine;

namespace Auralin {

class ImagesApps;
class Palette;

// `palette` and `apps` outlive the engine.
void preparePanneau(QQmlEngine& moteur, Palette& palette, ImagesApps& apps);

// The apps' icons the engine was prepared with.
ImagesApps& imagesApps(const QQmlEngine& moteur);

// The address of one of the panel's QML views.
QUrl vue(const char* nom);

} // namespace Auralin
