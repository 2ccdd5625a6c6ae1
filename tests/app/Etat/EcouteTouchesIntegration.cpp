// The listener over the X11 key source on a real X server (Xvfb): a press taken reaches the main
// executor, and a main executor that stops beating gives the keys back to the desktop.

#include "app/Etat/EcouteTouches.hpp"
#include "app/Etat/SourceTouchesX11.hpp"

#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/BureauX11.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t codeHausse = 123;

struct Appuis {
    std::mutex verrou;
    std::condition_variable arrive;
    std::vector<AppuiTouche> recus;

    void note(const AppuiTouche& appui) {
        std::lock_guard garde(verrou);
        recus.push_back(appui);
        arrive.notify_all();
    }
    bool attends(std::size_t nombre, std::chrono::milliseconds delai) {
        std::unique_lock garde(verrou);
        return arrive.wait_for(garde, delai, [&] { return recus.size() >= nombre; });
    }
    std::size_t nombre() {
        std::lock_guard garde(verrou);
        return recus.size();
    }
};

} // namespace

TEST(EcouteTouchesIntegration, UnExecuteurPrincipalBloqueRendLesTouchesAuBureau) {
    AuralinTests::PairXvfb xvfb;
    AuralinTests::BureauX11 bureau(xvfb.affichage());
    AuralinTests::BoucleAsio principal;
    Appuis appuis;
    EcouteTouches::Rappels rappels;
    rappels.surAppui = [&](const AppuiTouche& appui) { appuis.note(appui); };
    rappels.surReactivation = [](bool) {};
    rappels.surAbandon = [](const RefusTouches& refus) { ADD_FAILURE() << refus.detail; };
    auto ouverte = EcouteTouches::demarre(principal.executeur(), ouvreSourceTouchesX11, std::move(rappels));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<EcouteTouches>>(ouverte))
        << std::get<RefusTouches>(ouverte).detail;
    auto& ecoute = *std::get<std::unique_ptr<EcouteTouches>>(ouverte);

    // The key thread grabs within 100 ms of the wish: a press before that goes to nobody, so press again.
    ecoute.retiens(true);
    for (int essai = 0; essai < 20 && appuis.nombre() == 0; ++essai) {
        ecoute.bat(HorlogeContinue::now());
        ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
        appuis.attends(1, 300ms);
    }
    ASSERT_EQ(appuis.nombre(), 1u);
    EXPECT_EQ(appuis.recus.at(0), (AppuiTouche{ToucheVolume::plus, false, false}));

    // No heartbeat any more: after one second the keys go back.
    const auto dernier = HorlogeContinue::now();
    ecoute.bat(dernier);
    ASSERT_TRUE(bureau.prendsDesQueLibre(codeHausse, 0, 10s));
    EXPECT_GT(HorlogeContinue::now() - dernier, 1s);
    ASSERT_TRUE(xvfb.xdotool("key XF86AudioRaiseVolume"));
    EXPECT_EQ(bureau.appui(5s), codeHausse);
    principal.synchronise();
    EXPECT_EQ(appuis.nombre(), 1u);
    ecoute.arrete();
}
