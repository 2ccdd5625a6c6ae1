/*
 * Checks a time responder whose replies carry the same instant for reception and emission. Most
 * tests use the fixture's server and clock, send a request from a loopback socket, then compare
 * the 32-byte reply with what bilan() recorded under the sender's address. The test of the log
 * runs on a virtual clock instead, because its result depends on the exact instant of each
 * request. Between them they also cover starting twice, restarting and losing the socket.
 */
#include "airplay/Raop/RaopRepondeurTempsTemoin.hpp"

#include "tests/airplay/Horloge/BancServeurTemps.hpp"
#include "tests/airplay/Horloge/RequeteTemps.hpp"
#include "tests/commun/TempsVirtuel.hpp"
#include "tests/commun/Verifications.hpp"

#include "airplay/Commun/Journal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

namespace {

using AuralinTests::attends;
using AuralinTests::occurrences;

// A size above the default gives a request with extra bytes after the packet, which the responder
// must accept.
Octets requete(std::uint16_t sequence, std::uint64_t emission, std::size_t taille = HorlogePaquetTemps::taille) {
    return Tests::requeteTemps(0x80, 0xD2, sequence, emission, taille);
}

using RaopRepondeurTempsTemoin_ = Tests::BancServeurTemps<RaopRepondeurTempsTemoin>;

TEST_F(RaopRepondeurTempsTemoin_, ReceptionEgaleEmission) {
    serveur->demarre();
    // Read just before and just after the exchange, the clock brackets the instant in the reply:
    // it may not be earlier than the first reading nor later than the second.
    const HorlogeNTP avant = horloge->maintenant();
    const auto reponse = echange(requete(0x0123, 0x1122334455667788), client);
    const HorlogeNTP apres = horloge->maintenant();

    ASSERT_EQ(reponse.size(), 32u);
    // The reply's sequence is 7 although the request's is 0x0123, and the request's emission comes
    // back as the reference. The 16 bytes left hold the two instants, which cannot be known
    // beforehand and are checked after decoding.
    EXPECT_EQ(Octets(reponse.begin(), reponse.begin() + 16),
              (Octets{0x80, 0xD3, 0x00, 0x07, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    const auto lue = HorlogePaquetTemps::lecture(reponse);
    EXPECT_EQ(lue.reception, lue.emission);
    EXPECT_GE(lue.reception.ecart(avant), 0ns);
    EXPECT_GE(apres.ecart(lue.emission), 0ns);

    const auto bilan = serveur->bilan();
    EXPECT_EQ(bilan.requetes, 1);
    const auto& source = bilan.sources.at("127.0.0.1");
    EXPECT_EQ(source.requetes, 1);
    EXPECT_EQ(source.premiere, source.derniere);
    EXPECT_EQ(source.derniereRequete.sequence, 0x0123);
    EXPECT_EQ(source.derniereReponse, lue);
}

TEST_F(RaopRepondeurTempsTemoin_, UnDatagrammeCourtEstIgnoreEtUnLongEstServi) {
    serveur->demarre();
    // One byte short of a packet: no reply, and the datagram counts as ignored, not as a request.
    client.envoie(Octets(31, 0x80), serveur->port());
    EXPECT_EQ(client.recois(300ms), std::nullopt);
    // With no reply to show that the datagram has been handled, the counter is polled.
    EXPECT_TRUE(attends([&] { return serveur->bilan().ignorees == 1; }));
    EXPECT_EQ(serveur->bilan().requetes, 0);
    // Whatever its type byte and its length past 32 bytes.
    auto longue = requete(9, 42, 40);
    longue[1] = 0x00;
    EXPECT_EQ(echange(longue, client).size(), 32u);
    EXPECT_EQ(serveur->bilan().requetes, 1);
}

TEST_F(RaopRepondeurTempsTemoin_, DeuxPortsDUnMemeHotePartagentUneSource) {
    serveur->demarre();
    const AuralinTests::PairUDP autre;
    echange(requete(1, 1), client);
    echange(requete(2, 2), autre);
    const auto bilan = serveur->bilan();
    ASSERT_EQ(bilan.sources.size(), 1u);
    // Sources are kept by address without the port, so a host that changes port keeps one entry.
    EXPECT_EQ(bilan.sources.at("127.0.0.1").requetes, 2);
    EXPECT_LE(bilan.sources.at("127.0.0.1").premiere, bilan.sources.at("127.0.0.1").derniere);
}

TEST_F(RaopRepondeurTempsTemoin_, DemarrerDeuxFoisEtRedemarrer) {
    serveur->arrete();
    testing::internal::CaptureStderr();
    serveur->demarre();
    // Starting again while running writes its record but adds no second task; that is why three
    // records are expected below for three calls and only one reply comes per request.
    serveur->demarre();
    EXPECT_EQ(echange(requete(1, 1), client).size(), 32u);
    // One task answers: one reply per request.
    EXPECT_EQ(client.recois(200ms), std::nullopt);
    serveur->arrete();
    serveur->arrete();
    serveur->demarre();
    EXPECT_EQ(HorlogePaquetTemps::lecture(echange(requete(2, 2), client)).reference, HorlogeNTP(2));
    const std::string journal = journalCapture();
    EXPECT_EQ(occurrences(journal, "[temps] réponses de temps à la façon du témoin (réception = émission) sur le port UDP " +
                                       std::to_string(serveur->port()) + "\n"),
              3u);
    // The counters outlive a stop: one request before the restart and one after it.
    EXPECT_EQ(serveur->bilan().requetes, 2);
}

// The subject is time: on the virtual clock, requests at one instant give one record, and the end of their
// second says how many were left out, before the next second's first request.
TEST(RaopRepondeurTempsTemoin, UnFloodNeRemplitPasLeJournal) {
    AuralinTests::TempsVirtuel temps;
    const auto socket = std::make_shared<SocketUDP>(temps.executeur());
    const auto repondeur =
        RaopRepondeurTempsTemoin::cree(temps.executeur(), socket, std::make_shared<HorlogeCommune>());
    repondeur->demarre();
    const AuralinTests::PairUDP client;
    const auto echange = [&](std::uint64_t emission) {
        client.envoie(requete(7, emission), repondeur->port());
        // Lets the responder handle the datagram without moving the virtual clock; the wait on the
        // next line is in real time.
        temps.avance(0s);
        return client.recois(1s).has_value();
    };

    testing::internal::CaptureStderr();
    // The first of these five is logged and four are left out. The sixth, one nanosecond before
    // the interval ends, makes five left out; the seventh, at its end, is logged again.
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_TRUE(echange(i));
    temps.avance(RaopRepondeurTempsTemoin::intervalleJournal - 1ns);
    EXPECT_TRUE(echange(5));
    temps.avance(1ns);
    EXPECT_TRUE(echange(6));
    const std::string journal = testing::internal::GetCapturedStderr();

    // The emission value is the loop's number, so request n°1 carries 0 and request n°7 carries 6
    // in its last digits.
    const std::string de = " de 127.0.0.1:" + std::to_string(client.port()) + " : 80 d2 0007, envoi ";
    EXPECT_THAT(journal, HasSubstr("[temps] demande n°1" + de + "00000000.00000000 ("));
    EXPECT_THAT(journal, HasSubstr(") → réponse 80 d3 0007, réception = émission "));
    EXPECT_THAT(journal, HasSubstr("[temps] demande n°7" + de + "00000000.00000006 ("));
    EXPECT_THAT(journal, HasSubstr("[temps] demandes de 127.0.0.1 : 5 précédente(s) non journalisée(s)\n"));
    EXPECT_THAT(journal, Not(HasSubstr(" (forme du témoin) (")));
    EXPECT_EQ(occurrences(journal, "[temps] demande n°"), 2u);
    // Requests left out of the log are still answered and counted.
    EXPECT_EQ(repondeur->bilan().requetes, 7);

    // The task ends while the driver still runs: nothing is left suspended when the context goes.
    repondeur->arrete();
    temps.avance(0s);
}

TEST_F(RaopRepondeurTempsTemoin_, UneSocketFermeeFinitLaTacheSansEnregistrement) {
    serveur->demarre();
    echange(requete(1, 1), client);
    // Capturing begins after the start and the exchange, whose own records would otherwise be
    // caught.
    testing::internal::CaptureStderr();
    // The socket goes before the server, so the waiting task meets a closed socket and must end
    // without a word in the log.
    socket->ferme();
    serveur.reset();
    EXPECT_EQ(journalCapture(), "");
}

} // namespace
