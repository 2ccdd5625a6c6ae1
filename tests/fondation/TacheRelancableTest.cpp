#include "fondation/Sommeil.hpp"
#include "fondation/TacheRelancable.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

// A run stopped while it still takes a second to let go of its resource: the run started right after waits for
// it, and the old run's late end, reported under the owner's lock, neither frees the new run's slot nor counts.
TEST(TacheRelancable, laRelanceAttendLaFinDeLAncienneQuiNeChangeRien) {
    AuralinTests::TempsVirtuel temps;
    std::mutex verrou;
    TacheRelancable relancable;
    std::vector<std::string> vus;
    auto fabrique = [&](std::string nom) {
        return [&, nom](std::uint64_t generation, Tache<> precedente) {
            return lance(temps.executeur(), [&, nom, generation, precedente]() -> asio::awaitable<void> {
                if (precedente.valide()) co_await precedente.resultat();
                vus.push_back(nom + " part à " + std::to_string(temps.ecoule() / 1s));
                co_await dors(10s);
                co_await dorsSansInterruption(1s);
                std::lock_guard garde(verrou);
                if (relancable.estCourante(generation)) vus.push_back(nom + " compte");
                relancable.finit(generation);
            });
        };
    };

    {
        std::lock_guard garde(verrou);
        EXPECT_FALSE(relancable.relance(fabrique("a")).valide());
        EXPECT_TRUE(relancable.estActive());
    }
    temps.avance(2s);
    {
        std::lock_guard garde(verrou);
        relancable.arrete().annule();
        EXPECT_FALSE(relancable.estActive());
        EXPECT_FALSE(relancable.arrete().valide());
        EXPECT_FALSE(relancable.relance(fabrique("b")).valide());
    }
    temps.avance(2s);
    {
        std::lock_guard garde(verrou);
        EXPECT_TRUE(relancable.estActive());
        // A restart over a running one hands the replaced task back, to cancel; the new run waits for its end.
        auto remplacee = relancable.relance(fabrique("c"));
        ASSERT_TRUE(remplacee.valide());
        remplacee.annule();
    }
    temps.avance(2s);
    {
        std::lock_guard garde(verrou);
        EXPECT_TRUE(relancable.estActive());
    }
    temps.avance(20s);
    {
        std::lock_guard garde(verrou);
        EXPECT_FALSE(relancable.estActive());
    }
    EXPECT_EQ(vus, (std::vector<std::string>{"a part à 0", "b part à 3", "c part à 5", "c compte"}));
}

} // namespace
