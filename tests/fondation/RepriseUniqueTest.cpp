/*
 * Tests a one-time handover of a value to a single waiting coroutine. reprend delivers and returns
 * whether it won; attends suspends until a value is there, and cancelling the waiter delivers the
 * value given to attends instead. Whichever comes first, delivery, cancellation or the deadline
 * added by attendsJusqua, takes the only place, and later deliveries get false. The last test
 * covers the deadline arithmetic itself.
 */
#include "fondation/RepriseUnique.hpp"

#include "fondation/Echeance.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;

namespace {

using Remise = RepriseUnique<std::string>;

// What the waiter got, and what each delivery returned.
struct Bilan {
    std::string recu;
    std::vector<bool> livraisons;
};

TEST(RepriseUnique, laPremiereLivraisonGagneQuelQueSoitLeMoment) {
    struct Cas {
        const char* nom;
        std::vector<std::string> avant; // delivered before the wait
        std::vector<std::string> apres; // delivered during the wait, then after it
        Bilan attendu;
    };
    const std::vector<Cas> cas{
        {"avant l'attente", {"a"}, {}, {"a", {true}}},
        {"deux avant l'attente", {"a", "b"}, {}, {"a", {true, false}}},
        {"pendant l'attente", {}, {"a", "b"}, {"a", {true, false}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        asio::io_context io;
        auto remise = std::make_shared<Remise>();
        Bilan bilan;
        for (const auto& v : c.avant)
            bilan.livraisons.push_back(remise->reprend(v));
        Auralin::lance(io.get_executor(),
                       [&]() -> asio::awaitable<void> { bilan.recu = co_await remise->attends("annulée"); });
        // Runs the waiter until it suspends, or to its end when a value was delivered beforehand.
        // The deliveries below then really land during the wait.
        io.poll();
        // With "a" and "b" in a row, "b" is refused although the waiter has not resumed yet: the
        // first delivery decides, not the resumption.
        for (const auto& v : c.apres)
            bilan.livraisons.push_back(remise->reprend(v));
        io.run();
        // Once the waiter has its value, every delivery is refused.
        bilan.livraisons.push_back(remise->reprend("trop tard"));
        // Copied because the cases are const, and the final refusal is common to all of them.
        auto attendu = c.attendu;
        attendu.livraisons.push_back(false);
        EXPECT_EQ(bilan.recu, attendu.recu);
        EXPECT_EQ(bilan.livraisons, attendu.livraisons);
    }
}

TEST(RepriseUnique, lAnnulationLivreLaValeurDAnnulationSaufSiUneAutreAGagneAvant) {
    struct Cas {
        const char* nom;
        bool livreeAvant;
        bool annuleeAvant;
        std::string attendu;
    };
    const std::vector<Cas> cas{
        {"annulée pendant l'attente", false, false, "annulée"},
        {"déjà annulée", false, true, "annulée"},
        {"déjà annulée mais déjà livrée", true, true, "valeur"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        asio::io_context io;
        auto remise = std::make_shared<Remise>();
        if (c.livreeAvant) remise->reprend("valeur");
        auto tache = Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<std::string> {
            // Cancellation cuts this sleep short, so the task reaches attends already cancelled.
            // In the third case the value delivered earlier must still win over it.
            if (c.annuleeAvant) co_await Auralin::dors(1h);
            co_return co_await remise->attends("annulée");
        });
        // Brings the task to its first suspension, so that the cancellation finds it waiting and
        // not yet to start.
        io.poll();
        tache.annule();
        std::string recu;
        Auralin::lance(io.get_executor(),
                       [&]() -> asio::awaitable<void> { recu = co_await tache.resultat(); });
        io.run();
        EXPECT_EQ(recu, c.attendu);
        // The cancellation value used up the handover just as a delivery would.
        EXPECT_FALSE(remise->reprend("après"));
    }
}

TEST(RepriseUnique, leProducteurDUnAutreFilReprendLAttenteSurSonExecuteur) {
    asio::io_context io;
    auto remise = std::make_shared<Remise>();
    std::thread::id filDeReprise;
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        co_await remise->attends("annulée");
        filDeReprise = std::this_thread::get_id();
    });
    io.poll();
    // Joined before the context runs again, so the delivery is complete and made wholly from the
    // other thread. The waiter must nevertheless resume on the thread that runs io.
    std::thread([&] { EXPECT_TRUE(remise->reprend("d'ailleurs")); }).join();
    io.run();
    EXPECT_EQ(filDeReprise, std::this_thread::get_id());
}

TEST(RepriseUnique, uneEcheanceEchueApresLaRemiseNeChangeRien) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    std::vector<std::string> recus;
    temps.execute([&]() -> asio::awaitable<void> {
        auto echue = std::make_shared<Remise>();
        // Nothing delivers to this one, so its deadline ends the wait at 10ms.
        recus.push_back(co_await attendsJusqua<std::string>(echue, io.get_executor(),
                                                            Auralin::echeanceDans(10ms), "échue", "annulée"));
        auto servie = std::make_shared<Remise>();
        servie->reprend("valeur");
        recus.push_back(co_await attendsJusqua<std::string>(servie, io.get_executor(),
                                                            Auralin::echeanceDans(10ms), "échue", "annulée"));
        // The second wait had its value ready and took no time, so the clock still reads 10ms.
        EXPECT_EQ(temps.ecoule(), 10ms);
        // Sleeps until 40ms, past the second deadline at 20ms, to show that it no longer has any
        // effect.
        co_await Auralin::dors(30ms);
        EXPECT_FALSE(servie->reprend("après"));
    }());
    EXPECT_EQ(recus, (std::vector<std::string>{"échue", "valeur"}));
}

TEST(RepriseUniqueDeathTest, uneSecondeAttenteArreteLeProcessus) {
    // The block runs in a child process that must die with this text on stderr. The value
    // delivered first lets the first wait end, so the second is reached.
    EXPECT_DEATH(
        {
            asio::io_context io;
            auto remise = std::make_shared<Remise>();
            remise->reprend("valeur");
            Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
                co_await remise->attends("annulée");
                co_await remise->attends("annulée");
            });
            io.run();
        },
        "deuxième attente");
}

TEST(Echeance, neDebordeJamais) {
    // Read once and passed to echeanceDans, so that the expected instants are exact.
    const auto maintenant = Auralin::HorlogeContinue::now();
    // Negative and zero delays give the present instant, and the longest duration stops at
    // Instant::max() where a plain addition would overflow.
    const std::vector<std::pair<Auralin::Duree, Auralin::Instant>> cas{
        {5s, maintenant + 5s},
        {250ms, maintenant + 250ms},
        {1ns, maintenant + 1ns},
        {-2s, maintenant},
        {Auralin::Duree::zero(), maintenant},
        {Auralin::Duree::max(), Auralin::Instant::max()},
    };
    for (const auto& [delai, attendu] : cas)
        EXPECT_EQ(Auralin::echeanceDans(delai, maintenant), attendu);
}

} // namespace
