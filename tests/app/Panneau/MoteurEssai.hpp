#pragma once
// A QML engine prepared for the panel's views as the program prepares its own, for a test: the application
// made first, a palette without portal (light), the followed apps' icons from the test's environment.

#include "app/Panneau/EnregistrementPanneau.hpp"
#include "app/Panneau/ImagesApps.hpp"
#include "app/Panneau/Palette.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"

#include <QApplication>
#include <QQmlEngine>

namespace AuralinTests {

struct MoteurEssai {
    MoteurEssai() { Auralin::preparePanneau(moteur, palette, apps); }

    QApplication& application = applicationQt();
    Auralin::Palette palette{QDBusConnection(QString())};
    Auralin::ImagesApps apps;
    QQmlEngine moteur;
};

} // namespace AuralinTests
