#pragma once
// The Qt application of the panel's tests, made once per test program: offscreen, software-rendered, at 96
// dots per inch, with no session bus (Qt would start one that outlives the tests).

#include <QString>

class QApplication;
class QQuickWindow;

namespace AuralinTests {

// A QApplication, as in the program (QTest's key events need one when Qt Widgets is linked).
QApplication& applicationQt();

// Saves the window's picture as `nom`.png in the test build's folder (where ctest runs the program from is
// not that folder) and returns its path.
QString capture(QQuickWindow& fenetre, const QString& nom);

} // namespace AuralinTests
