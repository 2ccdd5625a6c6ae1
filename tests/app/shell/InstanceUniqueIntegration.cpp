// One instance per session, against a private dbus-daemon: the second launch finds the name taken and asks
// the first to show its panel; without a session bus, a lock in $XDG_RUNTIME_DIR decides.

#include "app/shell/InstanceUnique.hpp"
#include "tests/app/shell/ApplicationQt.hpp"
#include "tests/app/shell/DossierTemporaire.hpp"

#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <variant>

using namespace std::chrono_literals;

namespace {

// dbus-daemon --session on a socket of the test's own, stopped by its pid.
class BusSessionPrive {
public:
    BusSessionPrive() {
        FILE* sortie = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char ligne[512];
        if (sortie != nullptr && std::fgets(ligne, sizeof ligne, sortie) != nullptr) {
            adresse_ = ligne;
            adresse_.erase(adresse_.find_last_not_of("\n") + 1);
            if (std::fgets(ligne, sizeof ligne, sortie) != nullptr) pid_ = std::stoi(ligne);
        }
        if (sortie != nullptr) ::pclose(sortie);
    }
    ~BusSessionPrive() {
        if (pid_ > 0) ::kill(pid_, SIGTERM);
    }
    const std::string& adresse() const { return adresse_; }

private:
    std::string adresse_;
    pid_t pid_ = -1;
};

class InstanceUniqueIntegration : public AuralinTests::ApplicationQt {};

using Instance = std::unique_ptr<Auralin::InstanceUnique>;
using Autre = Auralin::InstanceUnique::Autre;

} // namespace

TEST_F(InstanceUniqueIntegration, uneSecondeInstanceDemandeALaPremiereDeMontrerSonPanneauEtSArrete) {
    BusSessionPrive bus;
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
