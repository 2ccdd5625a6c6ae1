// The program's main executor over Qt's event loop, on Qt's offscreen platform.

#include "app/Panneau/ContextePrincipalQt.hpp"

#include "fondation/Acteur.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/app/Panneau/ApplicationQt.hpp"
#include "tests/commun/BoucleAsio.hpp"

#include <QApplication>
#include <QTimer>

#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One QApplication per process, shared with the panel's other tests.
class ExecuteurPrincipalQtTest : public testing::Test {
protected:
    void SetUp() override { AuralinTests::applicationQt(); }
};

// Counts the coroutines destroyed: captured by a coroutine, it dies with it.
struct Temoin {
    std::atomic<int>& detruits;
    ~Temoin() { ++detruits; }
};

TEST_F(ExecuteurPrincipalQtTest,
       uneCoroutineReprendSurLeFilQtApresUneMinuterieUnAppelALaBibliothequeEtUnTravailBloquant) {
    Auralin::ContextePrincipalQt principal;
    AuralinTests::BoucleAsio bibliotheque;
    const auto strand = Auralin::nouvelleSerie(bibliotheque.executeur());
    const asio::any_io_executor executeur = principal.executeur();
    const auto filQt = std::this_thread::get_id();
    std::vector<std::thread::id> reprises;
    std::thread::id dansLaBibliotheque;
    std::thread::id dansLaReserve;
    bool finie = false;
    Auralin::lance(executeur, [&]() -> asio::awaitable<void> {
        reprises.push_back(std::this_thread::get_id());
        co_await Auralin::dorsSansInterruption(1ms); // a timer of the helper context
        reprises.push_back(std::this_thread::get_id());
        auto ou = []() -> asio::awaitable<std::thread::id> { co_return std::this_thread::get_id(); };
        dansLaBibliotheque = co_await Auralin::entre(strand, ou());
        reprises.push_back(std::this_thread::get_id());
        auto bloque = [] { return std::this_thread::get_id(); };
        dansLaReserve = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, bloque);
        reprises.push_back(std::this_thread::get_id());
        finie = true;
        QCoreApplication::quit();
    });
    // Only so that a fault fails instead of hanging the run.
    QTimer::singleShot(60s, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(finie);
    EXPECT_EQ(reprises, std::vector<std::thread::id>(4, filQt));
    EXPECT_NE(dansLaBibliotheque, filQt);
    EXPECT_NE(dansLaReserve, filQt);
}

TEST_F(ExecuteurPrincipalQtTest, detruitAvecDuTravailEnAttenteIlLeLaisseSansLeReprendre) {
    std::atomic<int> detruits{0};
    bool repris = false;
    std::optional<asio::any_io_executor> copie;
    {
        Auralin::ContextePrincipalQt principal;
        const asio::any_io_executor executeur = principal.executeur();
        copie = executeur;
        bool armee = false;
        // Waits on a timer of the helper context.
        Auralin::lance(executeur, [&, t = std::make_shared<Temoin>(detruits)]() -> asio::awaitable<void> {
            armee = true;
            co_await Auralin::dorsSansInterruption(1h);
            repris = true;
        });
        for (int tour = 0; tour < 1000 && !armee; ++tour)
            QCoreApplication::processEvents();
        ASSERT_TRUE(armee);
        // Queued in Qt's loop, never run.
        Auralin::lance(executeur, [&, t = std::make_shared<Temoin>(detruits)]() -> asio::awaitable<void> {
            repris = true;
            co_return;
        });
        EXPECT_EQ(detruits.load(), 0);
    }
    EXPECT_EQ(detruits.load(), 2);
    // Work handed over once the context is gone is destroyed at once, where it comes from.
    asio::post(*copie, [&repris, t = std::make_shared<Temoin>(detruits)] { repris = true; });
    EXPECT_EQ(detruits.load(), 3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(repris);
}

// Threads hand work over while the Qt thread runs some of it and then destroys the context: every piece
// either runs once, on the Qt thread, or is destroyed unrun; none is lost or run twice.
TEST_F(ExecuteurPrincipalQtTest, ConcurrenceDesRemisesDePlusieursFilsPendantLaFermeture) {
    constexpr int parFil = 2000;
    constexpr int fils = 4;
    std::atomic<int> detruits{0};
    std::atomic<int> executes{0};
    std::atomic<int> horsDuFilQt{0};
    std::atomic<int> remis{0};
    const auto filQt = std::this_thread::get_id();
    std::optional<Auralin::ContextePrincipalQt> principal(std::in_place);
    const asio::any_io_executor executeur = principal->executeur();
    std::vector<std::thread> remettants;
    for (int f = 0; f < fils; ++f)
        remettants.emplace_back([&] {
            for (int i = 0; i < parFil; ++i) {
                asio::post(executeur, [&, t = std::make_shared<Temoin>(detruits)] {
                    ++executes;
                    if (std::this_thread::get_id() != filQt) ++horsDuFilQt;
                });
                ++remis;
            }
        });
    while (remis.load() < fils * parFil / 2)
        QCoreApplication::processEvents();
    principal.reset();
    for (auto& remettant : remettants)
        remettant.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(detruits.load(), fils * parFil);
    EXPECT_GT(executes.load(), 0);
    EXPECT_LE(executes.load(), fils * parFil);
    EXPECT_EQ(horsDuFilQt.load(), 0);
}

} // namespace
