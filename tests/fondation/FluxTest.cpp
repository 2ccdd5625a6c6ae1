/*
 * Checks which values a `Flux` subscription gives its reader and when its end callback runs. Most
 * tests publish first and read afterwards: `lisTout` starts `lis` as a coroutine on a private
 * io_context and runs it on the test's thread, so what comes out is what the subscription had
 * kept. Two tests run a context of their own instead, to have a reader waiting while another
 * thread publishes or while it is cancelled.
 */
#include "fondation/Flux.hpp"
#include "fondation/Tache.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <optional>
#include <thread>
#include <vector>

using namespace Auralin;

namespace {

// Reads `n` values (or until the end) and gives them; -1 stands for the end of the subscription.
asio::awaitable<std::vector<int>> lis(Flux<int>::Abonnement& abonnement, int n) {
    std::vector<int> lus;
    for (int i = 0; i < n; ++i) {
        auto valeur = co_await abonnement.prochain();
        lus.push_back(valeur.value_or(-1));
        // Stops after the first -1, so a list shorter than `n` means that the subscription ended.
        if (!valeur) break;
    }
    co_return lus;
}

// `n` must not exceed what is kept unless the stream has ended: the calling thread is busy here,
// so it cannot publish what the reader would wait for.
std::vector<int> lisTout(Flux<int>::Abonnement& abonnement, int n) {
    asio::io_context contexte;
    std::vector<int> lus;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> { lus = co_await lis(abonnement, n); });
    contexte.run();
    return lus;
}

TEST(Flux, unLecteurLentNeGardeQueLesDernieresValeurs) {
    struct Cas {
        std::size_t garde;
        std::vector<int> publiees;
        std::vector<int> lues; // then the stream ends
    };
    // The initial 0 takes a place like a published value: keeping 3 of 0, 1, 2, 3, 4 drops 0 and
    // 1, while keeping 8 of 0, 1, 2 drops nothing.
    const std::vector<Cas> cas{
        {1, {}, {0}},           {1, {1, 2, 3}, {3}}, {3, {1, 2, 3, 4}, {2, 3, 4}},
        {8, {1, 2}, {0, 1, 2}}, {0, {1, 2}, {2}}, // at least one is always kept
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.garde);
        Flux<int> flux(0);
        auto abonnement = flux.abonne(c.garde);
        for (int v : c.publiees)
            flux.publie(v);
        flux.termine();
        auto attendues = c.lues;
        attendues.push_back(-1);
        EXPECT_EQ(lisTout(abonnement, 100), attendues);
    }
}

TEST(Flux, chaqueAbonneRecoitLaValeurCouranteDAbordPuisLesSuivantes) {
    // No initial value here, so `premier` starts empty, while `second`, subscribed after 1, starts
    // with it.
    Flux<int> flux;
    auto premier = flux.abonne();
    flux.publie(1);
    auto second = flux.abonne(8);
    flux.publie(2);
    EXPECT_EQ(lisTout(premier, 1), std::vector<int>{2});
    EXPECT_EQ(lisTout(second, 2), (std::vector<int>{1, 2}));

    // A reader that leaves changes nothing for the others.
    { auto parti = flux.abonne(); }
    flux.publie(3);
    EXPECT_EQ(lisTout(premier, 1), std::vector<int>{3});
    EXPECT_EQ(lisTout(second, 1), std::vector<int>{3});
}

TEST(Flux, unLecteurEnAttenteEstReveilleParUnePublicationDUnAutreFil) {
    Flux<int> flux;
    // Room for 8 holds all three values even if the thread publishes them before the reader first
    // runs.
    auto abonnement = flux.abonne(8);
    asio::io_context contexte;
    std::vector<int> lus;
    lance(contexte.get_executor(), [&]() -> asio::awaitable<void> { lus = co_await lis(abonnement, 3); });
    std::thread producteur([&] {
        for (int i = 1; i <= 3; ++i) {
            flux.publie(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    contexte.run();
    producteur.join();
    EXPECT_EQ(lus, (std::vector<int>{1, 2, 3}));
}

TEST(Flux, leRappelDeFinPasseUneFoisQuellQueSoitLaFin) {
    int fins = 0;
    auto compte = [&] { ++fins; };

    Flux<int> flux(7);
    auto garde = flux.abonne(1, compte);
    flux.termine();
    flux.termine();
    EXPECT_EQ(fins, 1);
    // What was kept is still read after the end; nothing published later arrives.
    flux.publie(8);
    EXPECT_EQ(lisTout(garde, 3), (std::vector<int>{7, -1}));

    fins = 0;
    {
        Flux<int> autre(1);
        { auto lache = autre.abonne(1, compte); }
        EXPECT_EQ(fins, 1);
        auto restant = autre.abonne(1, compte);
    } // the stream goes first, then its last subscription
    EXPECT_EQ(fins, 2);

    fins = 0;
    // Subscribing after the end runs the callback at once, and the last value from before it, 7,
    // is still given.
    auto tardif = flux.abonne(1, compte);
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(lisTout(tardif, 3), (std::vector<int>{7, -1}));
}

TEST(Flux, annulerLeLecteurFinitSonAbonnementProprement) {
    for (const bool avantLaLecture : {false, true}) {
        SCOPED_TRACE(avantLaLecture);
        Flux<int> flux;
        int fins = 0;
        auto abonnement = flux.abonne(1, [&] { ++fins; });
        asio::io_context contexte;
        // The outer optional tells whether the read returned at all, the inner one whether it gave
        // a value.
        std::optional<std::optional<int>> recu;
        auto lecteur = lance(contexte.get_executor(),
                             [&]() -> asio::awaitable<void> { recu = co_await abonnement.prochain(); });
        if (avantLaLecture) {
            lecteur.annule();
            flux.publie(1); // a value is there, yet the cancelled reader stops
        } else {
            // Runs the reader up to its wait, so that the cancellation reaches it suspended.
            contexte.poll();
            EXPECT_FALSE(recu.has_value()); // waiting
            lecteur.annule();
        }
        contexte.run();
        ASSERT_TRUE(recu.has_value());
        EXPECT_EQ(*recu, std::nullopt);
        EXPECT_EQ(fins, 1);
        flux.publie(2);
        // The subscription itself is over, not just that read: 2 never shows up.
        EXPECT_EQ(lisTout(abonnement, 2), std::vector<int>{-1});
        EXPECT_EQ(fins, 1);
    }
}

} // namespace
