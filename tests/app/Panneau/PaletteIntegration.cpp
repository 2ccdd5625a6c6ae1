// The palette against a settings portal on a private session bus (a real dbus-daemon).

#include "app/Panneau/Palette.hpp"
#include "tests/app/Panneau/PortailReglages.hpp"
#include "tests/commun/Faucheur.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <map>
#include <memory>

using namespace Auralin;

namespace {

// Created once and never deleted, so the tests share it. The arguments are static because Qt keeps
// references to them for the application's whole life. The numeric locale is put back to "C" after
// the construction, since on Unix Qt's constructor adopts the locale of the environment.
QCoreApplication& application() {
    static int argc = 1;
    static char nom[] = "tests_panneau_integration";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* application = [] {
        auto* app = new QCoreApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return app;
    }();
    return *application;
}

// Each test gets its own bus daemon with two named connections to it: one plays the portal, the
// other is handed to the palette under test.
class PaletteIntegration : public testing::Test {
protected:
    void SetUp() override {
        application();
        qunsetenv("AURALIN_APPARENCE");
        qunsetenv("AURALIN_MOUVEMENT_REDUIT");
        AuralinTests::assureLeFaucheur();
        bus_.setProgram("dbus-daemon");
        // With --nofork the daemon stays our direct child, so terminate() reaches it;
        // --print-address=1 writes its address to the standard output read below.
        bus_.setArguments({"--session", "--nofork", "--print-address=1",
                           "--address=unix:path=" + dossier_.filePath("bus")});
        bus_.start();
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        adresse_ = QString::fromUtf8(bus_.readLine()).trimmed();
        serveur_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(adresse_, "portail"));
        ASSERT_TRUE(serveur_->isConnected());
        // The object goes up before the name is claimed, so whoever sees the service finds it
        // ready to answer.
        ASSERT_TRUE(serveur_->registerVirtualObject("/org/freedesktop/portal/desktop", &portail_));
        ASSERT_TRUE(serveur_->registerService("org.freedesktop.portal.Desktop"));
    }

    void TearDown() override {
        // Qt keeps connections by name: left in place, the next test's connectToBus would be given
        // this one, tied to a daemon that has ended.
        QDBusConnection::disconnectFromBus("portail");
        QDBusConnection::disconnectFromBus("client");
        bus_.terminate();
        bus_.waitForFinished(5000);
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(adresse_, "client"); }

    QTemporaryDir dossier_;
    QProcess bus_;
    QString adresse_;
    AuralinTests::PortailReglages portail_;
    std::unique_ptr<QDBusConnection> serveur_;
};

TEST_F(PaletteIntegration, lApparenceSombreSuitLePortail) {
    // Keys are the namespace and the setting's name, separated by a space.
    portail_.valeurs["org.freedesktop.appearance color-scheme"] = 1u;
    portail_.valeurs["org.freedesktop.appearance reduced-motion"] = 1u;
    Palette palette(client());
    EXPECT_FALSE(palette.sombre()); // light until the portal answers
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette.sombre() && palette.mouvementReduit(); }, 5000));

    QSignalSpy changements(&palette, &Palette::sombreChange);
    portail_.change(*serveur_, "org.freedesktop.appearance", "color-scheme", 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !palette.sombre(); }, 5000));
    // Another namespace, a value of another type, and "no preference" (0) read as light.
    portail_.change(*serveur_, "org.gnome.desktop.interface", "color-scheme", 1u);
    portail_.change(*serveur_, "org.freedesktop.appearance", "color-scheme", QStringLiteral("prefer-dark"));
    portail_.change(*serveur_, "org.freedesktop.appearance", "color-scheme", 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette.sombre(); }, 5000));
    portail_.change(*serveur_, "org.freedesktop.appearance", "color-scheme", 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !palette.sombre(); }, 5000));
    // One signal for each real switch since the spy was set: to light on 2, to dark on 1, to light
    // on 0. The foreign namespace and the text value add none.
    EXPECT_EQ(changements.count(), 3);
}

TEST_F(PaletteIntegration, unPortailSansLeMouvementReduitLaisseLeMouvement) {
    portail_.valeurs["org.freedesktop.appearance color-scheme"] = 1u;
    Palette palette(client());
    // Seeing dark proves that the portal has answered; before that, the check below would hold for
    // any palette.
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette.sombre(); }, 5000));
    EXPECT_FALSE(palette.mouvementReduit());
}

TEST_F(PaletteIntegration, lEnvironnementImposeLApparence) {
    portail_.valeurs["org.freedesktop.appearance color-scheme"] = 2u;
    portail_.valeurs["org.freedesktop.appearance reduced-motion"] = 1u;
    // The variable exists only while the palette is built, so the choice must be read then and
    // kept afterwards.
    qputenv("AURALIN_APPARENCE", "sombre");
    Palette palette(client());
    qunsetenv("AURALIN_APPARENCE");
    // The portal still gives what the environment leaves open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette.mouvementReduit(); }, 5000));
    portail_.change(*serveur_, "org.freedesktop.appearance", "color-scheme", 2u);
    // Nothing should change, so there is no condition to wait for: this runs the event loop long
    // enough for the signal to arrive.
    QTest::qWait(100);
    EXPECT_TRUE(palette.sombre());
}

TEST(Palette, sansPortailLApparenceResteClaire) {
    application();
    qunsetenv("AURALIN_APPARENCE");
    // An empty name gives a connection that is not connected, so no setting can ever be read and
    // the defaults must hold.
    Palette palette{QDBusConnection(QString())};
    EXPECT_FALSE(palette.sombre());
    EXPECT_FALSE(palette.mouvementReduit());
    EXPECT_FALSE(palette.compositeur());
}

} // namespace
