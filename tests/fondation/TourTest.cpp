#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "fondation/Tour.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// Each holder keeps the turn one second; the first leaves by an exception, the second is cancelled while it
// waits: the turn still reaches the others, in call order, each at the end of the previous holder.
TEST(Tour, passeDansLOrdreDesAppelsParToutesLesSorties) {
    AuralinTests::TempsVirtuel temps;
    const auto serie = nouvelleSerie(temps.executeur());
    Tour tour;
    std::vector<std::string> vus;
    auto tient = [&](std::string nom, bool echoue) {
        return lance(serie, [&, nom, echoue]() -> asio::awaitable<void> {
            const auto garde = co_await tour.prends();
            if (!garde) {
                vus.push_back(nom + " annulé");
                co_return;
            }
            vus.push_back(nom + " à " + std::to_string(temps.ecoule() / 1s));
            co_await dors(1s);
            if (echoue) throw std::runtime_error("raté");
        });
    };
    auto a = tient("a", true);
    auto b = tient("b", false);
    auto c = tient("c", false);
    auto d = tient("d", false);
    temps.avance(500ms);
    b.annule();
    temps.avance(1h);
    EXPECT_EQ(vus, (std::vector<std::string>{"a à 0", "b annulé", "c à 1", "d à 2"}));
    EXPECT_TRUE(d.estFinie());
}

} // namespace
