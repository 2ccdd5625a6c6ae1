// One instance per session, against a private dbus-daemon: the second launch finds the name taken and asks
// the first to show its panel; without a session bus, a lock in $XDG_RUNTIME_DIR decides.

#include "app/shell/InstanceUnique.hpp"
#include "tests/app/shell/ApplicationQt.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/app/shell/programme/BusSessionPrive.hpp"

#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <variant>

using namespace std::chrono_literals;

namespace {

class InstanceUniqueIntegration : public AuralinTests::ApplicationQt {};

using Instance = std::unique_ptr<Auralin::InstanceUnique>;
using Autre = Auralin::InstanceUnique::Autre;

} // namespace

TEST_F(InstanceUniqueIntegration, uneSecondeInstanceDemandeALaPremiereDeMontrerSonPanneauEtSArrete) {
    AuralinTests::BusSessionPrive bus;
    ASSERT_FALSE(bus.adresse().empty());
    int montre = 0;
    auto prise = Auralin::InstanceUnique::prends(
        [&] { ++montre; }, QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "premiere"));
    ASSERT_TRUE(std::holds_alternative<Instance>(prise));
    auto premiere = std::move(std::get<Instance>(prise));
    EXPECT_EQ(premiere->garde().toStdString(), "bus de session");

    // The second launch, as another process would: its own connection, on another thread, while the first
    // answers from its event loop.
    auto seconde = std::async(std::launch::async, [&] {
        return Auralin::InstanceUnique::prends(
            [] {}, QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "seconde"));
    });
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (seconde.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < limite)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(seconde.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(std::get<Autre>(seconde.get()), Autre::panneauMontre);
    EXPECT_EQ(montre, 1);

    // Once the first has gone, the name is free again.
    premiere.reset();
    EXPECT_TRUE(std::holds_alternative<Instance>(Auralin::InstanceUnique::prends(
        [] {}, QDBusConnection::connectToBus(QString::fromStdString(bus.adresse()), "troisieme"))));
}

TEST_F(InstanceUniqueIntegration, sansBusDeSessionUnVerrouDansLeDossierDExecutionDecide) {
    AuralinTests::DossierTemporaire execution;
    setenv("XDG_RUNTIME_DIR", execution.chemin().c_str(), 1);
    const auto sansBus = [] { return QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "sans-bus"); };
    auto prise = Auralin::InstanceUnique::prends([] {}, sansBus());
    ASSERT_TRUE(std::holds_alternative<Instance>(prise));
    auto premiere = std::move(std::get<Instance>(prise));
    EXPECT_EQ(premiere->garde().toStdString(), "verrou " + (execution.chemin() / "auralin.lock").string());
    const auto seconde = Auralin::InstanceUnique::prends([] {}, sansBus());
    ASSERT_TRUE(std::holds_alternative<Autre>(seconde));
    EXPECT_EQ(std::get<Autre>(seconde), Autre::verrou);
    premiere.reset();
    EXPECT_TRUE(std::holds_alternative<Instance>(Auralin::InstanceUnique::prends([] {}, sansBus())));
    unsetenv("XDG_RUNTIME_DIR");
}
