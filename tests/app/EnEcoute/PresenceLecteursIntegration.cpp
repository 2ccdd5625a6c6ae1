// Which player of each app runs, from the owners of their MPRIS names on a private session bus, with the
// scripted player standing for the app's players.

#include "app/EnEcoute/PresenceLecteurs.hpp"
#include "tests/app/EnEcoute/LecteurFaux.hpp"
#include "tests/commun/PairMpris.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Auralin;
using namespace std::chrono_literals;
using AuralinTests::LecteurFaux;

namespace {

using Changement = std::pair<AppEnEcoute, std::optional<std::int32_t>>;

} // namespace

// An app's running instance is that of its first name, in the table's order, that has an owner; the first
// reading tells what already runs, then `pret` once.
TEST(PresenceLecteurs, lePremierNomQuiAUnProprietaireDonneLeProcessus) {
    AuralinTests::PairMpris pair;
    asio::io_context io;
    auto bus = AuralinPlateforme::BusSession::ouvre(pair.adresse());
    auto table = TableIdentites::standard();
    table.de(AppEnEcoute::spotify).suffixesMpris = {"auralinabsent"};
    table.de(AppEnEcoute::musique).suffixesMpris = {"auralinpremier", "auralinsecond"};

    std::vector<Changement> changements;
    int prets = 0;
    auto attendsQue = [&io](const std::function<bool()>& condition) {
        const auto fin = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < fin) {
            io.restart();
            io.run_for(20ms);
        }
        return condition();
    };

    auto second = std::make_unique<LecteurFaux>("org.mpris.MediaPlayer2.auralinsecond");
    const std::int32_t pidSecond = second->pid();
    {
        PresenceLecteurs presence(
            bus, io.get_executor(), table,
            [&](AppEnEcoute app, std::optional<std::int32_t> pid) { changements.emplace_back(app, pid); },
            [&] { ++prets; });
        ASSERT_TRUE(attendsQue([&] { return prets == 1; }));
        EXPECT_EQ(changements, (std::vector<Changement>{{AppEnEcoute::musique, pidSecond}}));

        auto premier = std::make_unique<LecteurFaux>("org.mpris.MediaPlayer2.auralinpremier");
        const std::int32_t pidPremier = premier->pid();
        ASSERT_TRUE(attendsQue([&] { return changements.size() == 2; }));
        EXPECT_EQ(changements.back(), Changement(AppEnEcoute::musique, pidPremier));

        premier.reset();
        ASSERT_TRUE(attendsQue([&] { return changements.size() == 3; }));
        EXPECT_EQ(changements.back(), Changement(AppEnEcoute::musique, pidSecond));
        second.reset();
        ASSERT_TRUE(attendsQue([&] { return changements.size() == 4; }));
        EXPECT_EQ(changements.back(), Changement(AppEnEcoute::musique, std::nullopt));
    }
    // Gone, it tells nothing more.
    LecteurFaux autre("org.mpris.MediaPlayer2.auralinpremier");
    io.restart();
    io.run_for(300ms);
    EXPECT_EQ(changements.size(), 4u);
    EXPECT_EQ(prets, 1);
}
