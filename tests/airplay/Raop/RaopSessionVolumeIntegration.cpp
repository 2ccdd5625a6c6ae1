#include "airplay/Raop/RaopSession.hpp"

#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

using namespace AuralinAirPlay;

namespace {

// The starting volume set under silence and read back, a pause and a resume, then the speaker's own volume
// given back at the close and read back too.
TEST(RaopSessionVolumeIntegration, RegleRelitEtRendLeVolumeDeShairportSync) {
    AuralinTests::PairShairport shairport;
    asio::io_context io;
    const auto horloge = std::make_shared<HorlogeCommune>();
    const auto serveur =
        HorlogeServeurTemps::cree(io.get_executor(), std::make_shared<SocketUDP>(io.get_executor()), horloge);
    serveur->demarre();
    const auto session = RaopSession::cree(io.get_executor(), RaopCible{"shairport", "127.0.0.1", shairport.port()},
                                           horloge, serveur);
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(-12.5);
        auto bilan = co_await session->bilan();
        EXPECT_TRUE(bilan.volumeOrigineDecibels.has_value());
        const double origine = bilan.volumeOrigineDecibels.value_or(0);
        // shairport-sync starts at -18 dB and has no "initialVolume" in a GET /info (which it refuses).
        EXPECT_EQ(origine, -18);
        EXPECT_EQ(bilan.sourceVolumeOrigine, RaopSourceVolume::parametre);
        EXPECT_EQ(bilan.volumeRegleDecibels, -12.5);
        EXPECT_TRUE(bilan.volumeConfirme);

        co_await session->pause();
        co_await session->regleVolume(-20);
        co_await session->reprend();

        const auto final = co_await session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::remis(origine, true));
        bilan = co_await session->bilan();
        EXPECT_TRUE(bilan.teardownAcquitte);
        for (const auto& etape : bilan.etapes)
            EXPECT_TRUE(etape.reussie() || etape.nom == "GET /info" || etape.nom == "POST /auth-setup") << etape.nom;
    }());
    serveur->arrete();
    serveur->socket()->ferme();
    io.restart();
    io.run();

    const auto journal = shairport.texteJournal();
    for (const char* methode : {"GET_PARAMETER", "SET_PARAMETER", "FLUSH", "TEARDOWN"})
        EXPECT_NE(journal.find(methode), std::string::npos) << methode;
}

} // namespace
