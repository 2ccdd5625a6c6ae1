#include "airplay/Rtsp/ClientRTSP.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace AuralinAirPlay;

namespace {

// GCC 12 may destroy twice a temporary of a full expression that holds a co_await: results are named
// before they are checked.
TEST(ClientRTSPIntegration, EchangesAvecShairportSync) {
    AuralinTests::PairShairport shairport;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", shairport.port());

        const auto options = co_await client->envoie(RequeteRTSP("OPTIONS", "*"));
        EXPECT_EQ(options.statut, 200);
        EXPECT_EQ(options.cseq(), 0);
        const auto methodes = options.entetes["Public"].value_or("");
        for (const char* methode :
             {"ANNOUNCE", "SETUP", "RECORD", "FLUSH", "TEARDOWN", "OPTIONS", "SET_PARAMETER"})
            EXPECT_NE(methodes.find(methode), std::string::npos)
                << methode << " absent de « " << methodes << " »";

        // An AirPlay 1 receiver has no device information to give: a failure status, and the connection
        // stays usable.
        const auto info =
            co_await client->envoie(RequeteRTSP("GET", "/info"), ClientRTSP::delaiParDefaut, true);
        EXPECT_FALSE(info.estReussie());
        EXPECT_EQ(info.cseq(), 1);
        const auto refus = co_await AuralinTests::echecDe(client->envoie(RequeteRTSP("GET", "/info")));
        EXPECT_EQ(refus, ErreurAirPlay::depuisStatut(info.statut, "GET"));
        const auto encore = co_await client->envoie(RequeteRTSP("OPTIONS", "*"));
        EXPECT_EQ(encore.cseq(), 3);
        co_await client->ferme();
    }());

    // The receiver's own log saw our requests, with our User-Agent.
    std::ifstream journal(shairport.journal());
    std::stringstream texte;
    texte << journal.rdbuf();
    EXPECT_NE(texte.str().find("AirPlay/550.10"), std::string::npos) << texte.str();
}

} // namespace
