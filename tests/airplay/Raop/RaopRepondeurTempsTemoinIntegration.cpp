#include "airplay/Raop/RaopRepondeurTempsTemoin.hpp"

#include "tests/commun/BoucleAsio.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include "airplay/Raop/RaopMessages.hpp"
#include "airplay/Rtsp/ClientRTSP.hpp"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// A real AirPlay 1 receiver told to ask our responder for the time: it does so once it plays, and every
// reply it gets is in the reference form.
TEST(RaopRepondeurTempsTemoinIntegration, RepondAuxDemandesDeShairportSync) {
    AuralinTests::PairShairport shairport;
    // Made inside the receiver's network namespace, as the sockets below.
    AuralinTests::BoucleAsio boucle;
    const auto socketTemps = std::make_shared<SocketUDP>(boucle.executeur());
    const auto repondeur =
        RaopRepondeurTempsTemoin::cree(boucle.executeur(), socketTemps, std::make_shared<HorlogeCommune>());
    repondeur->demarre();
    const SocketUDP socketControle(boucle.executeur());

    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        const auto client = co_await ClientRTSP::connecte("127.0.0.1", shairport.port());
        const std::string locale = client->connexion()->adresseLocale().value();
        const std::string url = "rtsp://" + locale + "/3141592";
        const std::string sdp = RaopMessages::sdp(3141592, locale, "127.0.0.1");
        // Requests are named before the co_await (GCC 12 and braced lists inside one).
        EntetesRTSP entetes{{"Content-Type", "application/sdp"}};
        RequeteRTSP requete("ANNOUNCE", url, "RTSP/1.0", entetes, Octets(sdp.begin(), sdp.end()));
        const auto announce = co_await client->envoie(requete);
        EXPECT_EQ(announce.statut, 200);

        entetes = {{"Transport", RaopMessages::transport(socketControle.portLocal(), repondeur->port())}};
        requete = RequeteRTSP("SETUP", url, "RTSP/1.0", entetes);
        const auto setup = co_await client->envoie(requete);
        const auto transport = RaopMessages::parametres(setup.entetes["Transport"].value_or(""));
        EXPECT_TRUE(transport.contains("server_port")) << setup.entetes["Transport"].value_or("absent");
        EXPECT_TRUE(transport.contains("control_port"));

        // It starts asking for the time when it starts playing.
        const auto session = setup.entetes["Session"].value_or("");
        entetes = {{"Range", "npt=0-"}, {"RTP-Info", RaopMessages::infoRTP(1, 0)}, {"Session", session}};
        requete = RequeteRTSP("RECORD", url, "RTSP/1.0", entetes);
        const auto record = co_await client->envoie(requete);
        EXPECT_EQ(record.statut, 200);

        // Then a few times a second at first; real time, a real peer.
        asio::steady_timer minuterie(co_await asio::this_coro::executor);
        for (int i = 0; i < 100 && repondeur->bilan().requetes < 3; ++i) {
            minuterie.expires_after(100ms);
            co_await minuterie.async_wait(asio::use_awaitable);
        }
        entetes = {{"Session", session}};
        requete = RequeteRTSP("TEARDOWN", url, "RTSP/1.0", entetes);
        const auto teardown = co_await client->envoie(requete, ClientRTSP::delaiParDefaut, true);
        EXPECT_TRUE(teardown.estReussie());
        co_await client->ferme();
    }());

    const auto bilan = repondeur->bilan();
    EXPECT_GE(bilan.requetes, 3);
    EXPECT_EQ(bilan.ignorees, 0);
    EXPECT_EQ(bilan.erreursEnvoi, 0);
    EXPECT_EQ(bilan.reponsesNonParties, 0);
    ASSERT_EQ(bilan.sources.count("127.0.0.1"), 1u);
    const auto& source = bilan.sources.at("127.0.0.1");
    EXPECT_EQ(source.requetes, bilan.requetes);
    // A real request: a time request of the receiver, answered in the reference form.
    EXPECT_EQ(source.derniereRequete.type & 0x7F, 0x52);
    EXPECT_EQ(source.derniereReponse.type, 0xD3);
    EXPECT_EQ(source.derniereReponse.sequence, 7);
    EXPECT_EQ(source.derniereReponse.octet0, source.derniereRequete.octet0);
    EXPECT_EQ(source.derniereReponse.reference, source.derniereRequete.emission);
    EXPECT_EQ(source.derniereReponse.reception, source.derniereReponse.emission);
    repondeur->arrete();
}

} // namespace
