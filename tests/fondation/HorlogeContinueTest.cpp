/*
 * Tests the virtual clock that other tests steer by hand. Tasks launched on its executor sleep on
 * timers; avance moves time forward by a chosen amount, while execute runs one task to its end and
 * lets time follow. Timers due on the way fire at their own instants, and sockets on the same
 * context are served first.
 */
#include "fondation/Delai.hpp"
#include "fondation/HorlogeContinue.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/ip/udp.hpp>
#include <asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::TempsVirtuel;

namespace {

TEST(TempsVirtuel, chaqueMinuterieSonneASonInstantSansDepasserLaCible) {
    TempsVirtuel temps;
    std::vector<Duree> reveils;
    const Duree durees[] = {3s, 1s, 2500ms, -1s};
    for (const Duree duree : durees)
        lance(temps.executeur(), [&, duree]() -> asio::awaitable<void> {
            co_await dors(duree);
            reveils.push_back(temps.ecoule());
            // A retry armed on waking starts from that instant.
            if (duree == 1s) {
                co_await dors(10s);
                reveils.push_back(temps.ecoule());
            }
        });
    temps.avance(2s);
    EXPECT_EQ(reveils, (std::vector<Duree>{0s, 1s}));
    EXPECT_EQ(temps.ecoule(), 2s);
    // The 1s task armed its second sleep on waking, so it ends at 1s + 10s = 11s; counted from the
    // earlier 2s target it would be 12s.
    temps.avance(1h);
    EXPECT_EQ(reveils, (std::vector<Duree>{0s, 1s, 2500ms, 3s, 11s}));
    EXPECT_EQ(temps.ecoule(), 1h + 2s);
}

TEST(TempsVirtuel, uneSocketDeBouclageRepondAvantQueLeTempsNAvance) {
    TempsVirtuel temps;
    asio::ip::udp::socket reception(temps.contexte(), {asio::ip::address_v4::loopback(), 0});
    asio::ip::udp::socket envoi(temps.contexte(), {asio::ip::address_v4::loopback(), 0});
    lance(temps.executeur(), [&]() -> asio::awaitable<void> {
        co_await dors(2s);
        envoi.send_to(asio::buffer("x", 1), reception.local_endpoint());
    });
    temps.execute([&]() -> asio::awaitable<void> {
        char octet = 0;
        // If time jumped ahead before the datagram sent at 2s was read, the one-hour limit would
        // win and recu would be empty.
        const auto recu = co_await avecDelai(1h, reception.async_receive(asio::buffer(&octet, 1), asio::use_awaitable));
        EXPECT_EQ(recu, std::optional<std::size_t>(1));
        EXPECT_EQ(temps.ecoule(), 2s);
    }());
}

TEST(TempsVirtuel, lHorlogeRedevientReelleEnsuite) {
    const Instant avant = HorlogeContinue::now();
    {
        TempsVirtuel temps;
        temps.avance(24h);
        EXPECT_GE(HorlogeContinue::now(), avant + 24h);
    }
    EXPECT_LT(HorlogeContinue::now(), avant + 24h);
}

} // namespace
