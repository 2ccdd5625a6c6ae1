/*
 * Tests tasks launched as coroutines, with the sleeps, actors and time limits built on them. A
 * task keeps its value or exception for everyone who awaits resultat, and a cancellation requested
 * from outside stays visible to it until its end. It cuts ordinary sleeps short, follows the
 * caller through entre and avecDelai, but not into dorsSansInterruption or jusquauBout. Tests that
 * measure time use the virtual clock; the others use a plain io_context, where an hour-long sleep
 * can only end in time by being cancelled.
 */
#include "fondation/Tache.hpp"
#include "fondation/Acteur.hpp"
#include "fondation/Delai.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

constexpr Duree uneHeure = std::chrono::hours(1);

// Runs `corps` as a task to its end and gives its value.
template <typename T> T execute(asio::io_context& contexte, asio::awaitable<T> corps) {
    // The body becomes a task of its own, and a second task awaits its result, since resultat can
    // only be awaited from a coroutine.
    auto tache = lance(contexte.get_executor(), std::move(corps));
    std::optional<T> valeur;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> { valeur = co_await tache.resultat(); });
    contexte.run();
    // If no value was stored, value() throws, so a failed body cannot pass for a result.
    return valeur.value();
}

TEST(Tache, donneSaValeurOuSonExceptionATousCeuxQuiAttendent) {
    asio::io_context contexte;
    auto bonne = lance(contexte.get_executor(), []() -> asio::awaitable<std::string> { co_return "fini"; });
    auto mauvaise = lance(contexte.get_executor(), []() -> asio::awaitable<int> {
        // The co_return after the throw is what makes this lambda a coroutine; the exception is
        // then raised inside the task and kept for those who await it.
        throw std::runtime_error("raté");
        co_return 0;
    });
    std::vector<std::string> vus;
    // Three waiters on the same two tasks: reading a result must not use it up.
    for (int i = 0; i < 3; ++i)
        lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
            vus.push_back(co_await bonne.resultat());
            try {
                co_await mauvaise.resultat();
            } catch (const std::runtime_error& e) {
                vus.emplace_back(e.what());
            }
        });
    contexte.run();
    // Sorted because the order in which the waiters resume is not what is tested.
    std::sort(vus.begin(), vus.end());
    EXPECT_EQ(vus, (std::vector<std::string>{"fini", "fini", "fini", "raté", "raté", "raté"}));
    EXPECT_TRUE(bonne.estFinie());
    EXPECT_FALSE(bonne.estAnnulee());
}

TEST(Tache, lAnnulationResteAcquiseAChaqueVerificationSuivante) {
    asio::io_context contexte;
    std::vector<bool> verifications;
    auto tache = lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
        // dors returns true when it slept its full time and false when cancellation cut it short.
        const bool complet = co_await dors(uneHeure);
        verifications.push_back(complet);
        // Later waits end at once, and every later check still reads cancelled.
        verifications.push_back(co_await dors(uneHeure));
        verifications.push_back(co_await estAnnulee());
        // Really sleeps its millisecond despite the cancellation, and must not clear it for the
        // check that follows.
        co_await dorsSansInterruption(1ms);
        verifications.push_back(co_await estAnnulee());
    });
    // Takes the task as far as its first sleep, so that the cancellation arrives during a wait.
    contexte.poll();
    EXPECT_FALSE(tache.estFinie());
    tache.annule();
    contexte.run();
    EXPECT_EQ(verifications, (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(tache.estAnnulee());
}

TEST(Tache, annuleeAvantSonPremierPasElleLeSaitDesLeDebut) {
    asio::io_context contexte;
    auto tache =
        lance(contexte.get_executor(), []() -> asio::awaitable<bool> { co_return co_await estAnnulee(); });
    // The context has not run yet, so the request must be remembered until the task starts.
    tache.annule();
    bool vu = false;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> { vu = co_await tache.resultat(); });
    contexte.run();
    EXPECT_TRUE(vu);
}

TEST(Tache, chaqueTacheAUnStrandSurLeContexteDeSonExecuteur) {
    asio::io_context contexte;
    using Serie = asio::strand<asio::io_context::executor_type>;
    const auto serie = executeurSerie(contexte.get_executor());
    // A plain executor gets wrapped in a strand, while one that is already a strand comes back
    // unchanged.
    EXPECT_EQ(serie.target_type(), typeid(Serie));
    EXPECT_EQ(executeurSerie(serie), serie);
    // Made from a strand, the new one is separate, yet still of type Serie: it is built on the
    // context's executor and not nested in the first strand.
    const auto autre = nouvelleSerie(serie);
    EXPECT_EQ(autre.target_type(), typeid(Serie));
    EXPECT_NE(autre, serie);
}

// Several threads running one context: a task cancelled right after its launch still ends, whichever thread
// its first step and the cancellation land on.
TEST(Tache, annuleeSurUnContexteAPlusieursFilsElleSeTermine) {
    asio::io_context contexte;
    std::vector<Tache<bool>> taches;
    for (int i = 0; i < 500; ++i) {
        taches.push_back(
            lance(contexte.get_executor(), []() -> asio::awaitable<bool> { co_return co_await dors(uneHeure); }));
        // The threads start only after this loop, so first steps and cancellations are all queued
        // and spread over four threads. A lost cancellation would leave a one-hour timer holding
        // run().
        taches.back().annule();
    }
    std::vector<std::thread> fils;
    for (int i = 0; i < 4; ++i) fils.emplace_back([&] { contexte.run(); });
    for (auto& f : fils) f.join();
    EXPECT_TRUE(std::all_of(taches.begin(), taches.end(), [](const auto& t) { return t.estFinie(); }));
}

TEST(Tache, unSommeilSansInterruptionVaJusquauBout) {
    AuralinTests::TempsVirtuel temps;
    auto tache = lance(temps.executeur(), []() -> asio::awaitable<void> { co_await dorsSansInterruption(30s); });
    temps.avance(1s);
    tache.annule();
    // Stops one nanosecond short of the 30s, to show that the cancellation at 1s did not bring the
    // end forward.
    temps.avance(29s - 1ns);
    EXPECT_FALSE(tache.estFinie());
    temps.avance(1ns);
    EXPECT_TRUE(tache.estFinie());
}

// The pump sleeps on one timer for its whole run: each wait must reach its own instant, and once the task is
// cancelled the wait under way and every later one on that timer end at once.
TEST(Tache, uneMinuterieGardeeSertAChaqueSommeilEtCedeALAnnulation) {
    AuralinTests::TempsVirtuel temps;
    std::vector<std::pair<bool, Duree>> vus;
    auto tache = lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        Minuterie minuterie(co_await asio::this_coro::executor);
        for (const auto duree : {Duree(10ms), Duree(5ms), uneHeure, uneHeure}) {
            // The first two waits end at 10ms and 10 + 5 = 15ms. The third is cut by the
            // cancellation at 1s, and the fourth ends at that same instant without waiting.
            const bool complet = co_await dorsJusqua(minuterie, HorlogeContinue::now() + duree);
            vus.emplace_back(complet, temps.ecoule());
        }
    });
    temps.avance(1s);
    tache.annule();
    temps.avance(1s);
    EXPECT_TRUE(tache.estFinie());
    EXPECT_EQ(vus, (std::vector<std::pair<bool, Duree>>{{true, 10ms}, {true, 15ms}, {false, 1s}, {false, 1s}}));
}

TEST(Tache, lAnnulationDeLAppelantSuitDansLeStrandDUnActeur) {
    asio::io_context contexte;
    auto strand = nouvelleSerie(contexte.get_executor());
    struct Vu {
        bool dejaAnnulee = false;
        bool sommeilComplet = true;
    };
    // Cancelled while inside the actor: its wait ends.
    auto pendant = lance(contexte.get_executor(), [&]() -> asio::awaitable<bool> {
        co_return co_await entre(strand,
                                 []() -> asio::awaitable<bool> { co_return co_await dors(uneHeure); }());
    });
    // Cancelled before entering: the actor code sees it from its first step.
    auto avant = lance(contexte.get_executor(), [&]() -> asio::awaitable<bool> {
        // Cut short by the cancellation, this sleep only serves to make the task enter the actor
        // already cancelled.
        co_await dors(uneHeure);
        co_return co_await entre(strand,
                                 []() -> asio::awaitable<bool> { co_return co_await estAnnulee(); }());
    });
    // An exchange run to its end: the caller's cancellation does not reach it.
    auto jusquauFin = lance(contexte.get_executor(), [&]() -> asio::awaitable<bool> {
        co_return co_await jusquauBout(strand,
                                       []() -> asio::awaitable<bool> { co_return co_await dors(20ms); }());
    });
    // All three tasks must be inside their waits before they are cancelled.
    contexte.poll();
    pendant.annule();
    avant.annule();
    jusquauFin.annule();
    std::vector<bool> vus;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
        vus.push_back(co_await pendant.resultat());
        vus.push_back(co_await avant.resultat());
        vus.push_back(co_await jusquauFin.resultat());
    });
    contexte.run();
    // In order: the sleep inside the actor was cut, the late entrant saw its cancellation, and the
    // 20ms exchange slept to its end.
    EXPECT_EQ(vus, (std::vector<bool>{false, true, true}));
}

TEST(Tache, entrerDansUnActeurRendSonExceptionALAppelant) {
    asio::io_context contexte;
    auto strand = nouvelleSerie(contexte.get_executor());
    std::string vu;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> {
        try {
            co_await entre(strand, []() -> asio::awaitable<void> {
                // Thrown on the actor's strand, it must come out of the co_await in the caller,
                // where the catch below expects it.
                throw std::runtime_error("refusé");
                co_return;
            }());
        } catch (const std::runtime_error& e) {
            vu = e.what();
        }
    });
    contexte.run();
    EXPECT_EQ(vu, "refusé");
}

TEST(Delai, laPremiereDesDeuxIssuesGagne) {
    AuralinTests::TempsVirtuel temps;
    bool operationInterrompue = false;
    auto tropLongue = [&]() -> asio::awaitable<int> {
        // Records whether the limit really cancelled the operation, and did not merely stop
        // waiting for it.
        operationInterrompue = !co_await dors(uneHeure);
        co_return 1;
    };
    auto rapide = []() -> asio::awaitable<int> { co_return 2; };
    auto echoue = []() -> asio::awaitable<void> {
        throw std::runtime_error("échec");
        co_return;
    };
    std::vector<std::string> vus;
    lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        // An empty result means that the limit came first; otherwise it holds the operation's
        // value.
        auto a = co_await avecDelai(10ms, tropLongue());
        vus.push_back(a ? std::to_string(*a) : "échue");
        auto b = co_await avecDelai(uneHeure, rapide());
        vus.push_back(b ? std::to_string(*b) : "échue");
        try {
            co_await avecDelai(uneHeure, echoue());
        } catch (const std::runtime_error& e) {
            vus.emplace_back(e.what());
        }
        // Starts at 10ms, since the two calls before it took no time. Its limit falls at 20ms, but
        // the sleep runs until 10 + 50 = 60ms and the result is still "échue".
        vus.push_back(co_await avecDelai(10ms, dorsSansInterruption(50ms)) ? "finie" : "échue");
        // The operation that ignores cancellation is awaited to its end.
        EXPECT_EQ(temps.ecoule(), 60ms);
    });
    temps.avance(1h);
    EXPECT_TRUE(operationInterrompue);
    EXPECT_EQ(vus, (std::vector<std::string>{"échue", "2", "échec", "échue"}));
}

TEST(Delai, lAnnulationDeLAppelantAtteintLOperation) {
    asio::io_context contexte;
    auto tache = lance(contexte.get_executor(), []() -> asio::awaitable<std::optional<bool>> {
        co_return co_await avecDelai(uneHeure, dors(uneHeure));
    });
    contexte.poll();
    tache.annule();
    // The optional holds false: the operation itself was cut short and reported it. An empty
    // optional would mean that the limit had expired.
    EXPECT_EQ(execute(contexte, tache.resultat()), std::optional<bool>(false));
}

} // namespace
