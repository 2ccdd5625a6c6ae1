// The pump's thread hands blocks to an output while the engine's executor opens it, reads its report and
// states, and closes it: the output's step and its failure log stay consistent (run under ThreadSanitizer).

#include "tests/airplay/Groupe/BancSortie.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace AuralinAirPlay;
using namespace AuralinTests;

namespace {

TEST(GroupeSortieConcurrence, LaPompeEnvoiePendantQueLeMoteurOuvreLitEtFerme) {
    asio::io_context io;
    std::shared_ptr<SortieAirPlayDeTest::Session> session;
    const auto sortie = SortieAirPlayDeTest::cree(GroupeRole::seule, [&](const asio::any_io_executor&,
                                                                          const GroupeContexteSortie&) {
        session = std::make_shared<SortieAirPlayDeTest::Session>();
        session->envoi = {.parti = true, .echec = "envoi d'un paquet en échec : EAGAIN"};
        return session;
    });
    std::atomic<bool> fini = false;
    std::thread pompe([&] {
        for (std::uint32_t i = 0; !fini.load(); ++i)
            sortie->recois(bloc(i * 352));
    });
    execute(io, [&]() -> asio::awaitable<void> {
        GroupeContexteSortie contexte{.horloge = std::make_shared<HorlogeCommune>(), .serveurTemps = nullptr,
                                      .volume = 0.5};
        co_await sortie->ouvre(std::move(contexte));
        for (int i = 0; i < 200; ++i) {
            auto etats = sortie->etats();
            const auto premier = co_await etats.prochain();
            EXPECT_TRUE(premier.has_value());
            const auto bilan = co_await sortie->bilan();
            EXPECT_EQ(bilan.etat, GroupeEtatSortie::fermee()); // the fake's report
        }
        co_await sortie->ferme();
    }());
    fini.store(true);
    pompe.join();
    EXPECT_EQ(session->appels, (std::vector<std::string>{"ouvre -15.00", "ferme"}));
}

} // namespace
