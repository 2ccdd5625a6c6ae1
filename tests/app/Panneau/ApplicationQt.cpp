#include "tests/app/Panneau/ApplicationQt.hpp"

#include "tests/app/Panneau/CheminCapture.hpp"

#include <QApplication>
#include <QImage>
#include <QQuickWindow>

#include <clocale>
#include <cstdlib>

namespace AuralinTests {

QApplication& applicationQt() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QUICK_BACKEND", "software", 1);
        setenv("QT_FONT_DPI", "96", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-tests", 1);
        static int argc = 1;
        static char nom[] = "tests_panneau";
        static char* argv[] = {nom, nullptr};
        auto* app = new QApplication(argc, argv);
        // Qt set the C locale from the environment; numbers written through it must keep their point.
        std::setlocale(LC_NUMERIC, "C");
        return app;
    }();
    return *application;
}

QString capture(QQuickWindow& fenetre, const QString& nom) {
    const QString chemin = cheminCapture(nom);
    fenetre.grabWindow().save(chemin);
    return chemin;
}

} // namespace AuralinTests

// Fontconfig keeps its caches until the process ends, by design: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
