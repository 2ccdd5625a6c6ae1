// The key thread and the main executor side by side: events, wishes and heartbeats race, then the listener
// stops while the key thread is busy. Run under ThreadSanitizer by `make tsan`.

#include "app/Etat/EcouteTouches.hpp"

#include "tests/commun/BoucleAsio.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Auralin;

namespace {

// A source whose thread reports events as fast as it can until it is stopped.
class SourceEmballee final : public SourceTouches {
public:
    explicit SourceEmballee(Rappels rappels) : rappels_(std::move(rappels)), fil_([this] { boucle(); }) {}
    ~SourceEmballee() override { arrete(); }
    void arrete() override {
        arret_ = true;
        if (fil_.joinable()) fil_.join();
    }

private:
    void boucle() {
        using Sens = EvenementTouche::Sens;
        for (unsigned i = 0; !arret_; ++i) {
            const auto touche = i % 3 == 0   ? ToucheVolume::plus
                                : i % 3 == 1 ? ToucheVolume::moins
                                             : ToucheVolume::muet;
            rappels_.surEvenement(
                {touche, i % 4 == 3 ? Sens::relachee : Sens::enfoncee, i % 4 == 2, i % 5 == 0, i % 7 == 0});
            rappels_.doitRetenir();
            if (i % 1000 == 0) rappels_.surDesactivation();
        }
    }

    Rappels rappels_;
    std::atomic<bool> arret_{false};
    std::thread fil_;
};

} // namespace

TEST(EcouteTouchesConcurrence, LeFilDesTouchesEtLExecuteurPrincipalSeCroisentSansCourse) {
    AuralinTests::BoucleAsio principal;
    std::atomic<int> appuis{0};
    std::atomic<int> reactivations{0};
    EcouteTouches::Rappels rappels;
    rappels.surAppui = [&](const AppuiTouche&) { ++appuis; };
    rappels.surReactivation = [&](bool) { ++reactivations; };
    rappels.surAbandon = [](const RefusTouches&) {};
    auto ouverte = EcouteTouches::demarre(
        principal.executeur(),
        [](SourceTouches::Rappels source) {
            return std::variant<std::unique_ptr<SourceTouches>, RefusTouches>(
                std::make_unique<SourceEmballee>(std::move(source)));
        },
        std::move(rappels));
    auto ecoute = std::get<std::unique_ptr<EcouteTouches>>(std::move(ouverte));
    for (int i = 0; i < 20000; ++i) {
        ecoute->retiens(i % 3 != 0);
        ecoute->bat(HorlogeContinue::now());
    }
    ecoute->arrete();
    principal.synchronise();
    const int apresArret = appuis.load();
    principal.synchronise();
    EXPECT_EQ(appuis.load(), apresArret);
}
