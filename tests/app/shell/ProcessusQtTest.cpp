// The program's Qt pieces on the offscreen platform: the fallback tray menu.

#include "app/shell/MenuBrut.hpp"
#include "tests/app/shell/ApplicationQt.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gmock/gmock.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

// Checks the fallback menu through its Qt actions, without opening it: its entries, their state
// and the deferred quit. The fixture adds nothing to the shared Qt application and only names the
// suite.
class ProcessusQtTest : public AuralinTests::ApplicationQt {};

} // namespace

TEST_F(ProcessusQtTest, leMenuDeSecoursMontreLeProblemeGriseEtQuitteAuTourSuivant) {
    int quitte = 0;
    Auralin::MenuBrut menu(std::string("the AirPlay sender could not start"), [&] {
        ++quitte;
        QCoreApplication::quit();
    });
    // Qt emits this just before a menu opens; nothing opens it here, so the test sends it by hand.
    Q_EMIT menu.menu().aboutToShow();
    const auto actions = menu.menu().actions();
    // An assertion, because the lines below index the three entries.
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
    // If the quit never came, this would end the loop after 30 s and the count below would fail at
    // 0, instead of the test hanging.
    QTimer::singleShot(30s, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(quitte, 1);
}

TEST_F(ProcessusQtTest, sansTexteDuProblemeLeMenuDitPasPret) {
    Auralin::MenuBrut menu(std::nullopt, [] {});
    Q_EMIT menu.menu().aboutToShow();
    EXPECT_EQ(menu.menu().actions().front()->text().toStdString(), "Auralin: not ready");
}
