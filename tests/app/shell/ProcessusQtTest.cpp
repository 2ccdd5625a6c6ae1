// The program's Qt pieces on the offscreen platform: SIGTERM and SIGINT read through a signalfd in Qt's loop,
// and the fallback tray menu.

#include "app/shell/MenuBrut.hpp"
#include "app/shell/SignauxArret.hpp"
#include "tests/app/shell/ApplicationQt.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gmock/gmock.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

class ProcessusQtTest : public AuralinTests::ApplicationQt {};

} // namespace

TEST_F(ProcessusQtTest, sigtermEtSigintArriventDansLaBoucleDeQtSansArreterLeProcessus) {
    sigset_t avant;
    pthread_sigmask(SIG_SETMASK, nullptr, &avant);
    Auralin::bloqueSignaux();
    EXPECT_EQ(std::signal(SIGPIPE, SIG_IGN), SIG_IGN);
    std::vector<std::string> recus;
    {
        Auralin::SignauxArret signaux([&](const char* nom) {
            recus.emplace_back(nom);
            if (recus.size() == 2) QCoreApplication::quit();
        });
        // Sent to this thread: the test program's other threads do not block them.
        pthread_kill(pthread_self(), SIGTERM);
        pthread_kill(pthread_self(), SIGINT);
        // Only so that a fault fails instead of hanging the run.
        QTimer::singleShot(30s, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
    }
    // Pending signals come out lowest number first.
    EXPECT_THAT(recus, ElementsAre("SIGINT", "SIGTERM"));
    std::signal(SIGPIPE, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
}

TEST_F(ProcessusQtTest, leMenuDeSecoursMontreLeProblemeGriseEtQuitteAuTourSuivant) {
    int quitte = 0;
    Auralin::MenuBrut menu(std::string("the AirPlay sender could not start"), [&] {
        ++quitte;
        QCoreApplication::quit();
    });
    Q_EMIT menu.menu().aboutToShow();
    const auto actions = menu.menu().actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text().toStdString(), "Auralin: the AirPlay sender could not start");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text().toStdString(), "Quit Auralin");
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(menu.element().icon().isNull());

    actions[2]->trigger();
    EXPECT_EQ(quitte, 0); // on the next turn of the loop, once the menu has closed
    QTimer::singleShot(30s, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(quitte, 1);
}

TEST_F(ProcessusQtTest, sansTexteDuProblemeLeMenuDitPasPret) {
    Auralin::MenuBrut menu(std::nullopt, [] {});
    Q_EMIT menu.menu().aboutToShow();
    EXPECT_EQ(menu.menu().actions().front()->text().toStdString(), "Auralin: not ready");
}
