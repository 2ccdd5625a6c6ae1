// The fake speaker itself, seen from a plain TCP client and plain UDP sockets: what it records, how it answers,
// and what it refuses.

#include "tests/airplay/Raop/EnceinteFactice.hpp"
#include "tests/airplay/Raop/EnregistreurUDP.hpp"
#include "tests/airplay/Raop/InjecteurUDP.hpp"

#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinAirPlay::Tests;
using namespace std::chrono_literals;
using Consigne = EnceinteFactice::Consigne;
using Entetes = std::vector<std::pair<std::string, std::string>>;

namespace {

// Makes an awaited operation hand back its error code as a value instead of throwing. The reads
// that expect an end of stream need this; the other awaits use plain use_awaitable, so a network
// error there leaves the coroutine as an exception.
asio::experimental::as_tuple_t<asio::use_awaitable_t<>> enTuple() { return asio::experimental::as_tuple(asio::use_awaitable); }

// A client that knows nothing of RTSP: it writes bytes and reads what comes back.
class Client {
public:
    explicit Client(asio::io_context& io) : socket_(io) {}

    asio::awaitable<void> connecte(std::uint16_t port) {
        co_await socket_.async_connect({asio::ip::make_address_v4("127.0.0.1"), port}, asio::use_awaitable);
        // Without Nagle's algorithm, small writes go out without waiting to be merged, which the
        // byte-by-byte test wants.
        socket_.set_option(asio::ip::tcp::no_delay(true));
    }
    // The text is taken by value so that it lives in the coroutine frame: asio::buffer only points
    // at it, and the bytes must stay valid until the write completes.
    asio::awaitable<void> ecris(std::string texte) {
        co_await asio::async_write(socket_, asio::buffer(texte), asio::use_awaitable);
    }
    // One answer: its head up to the blank line, then as many bytes as its Content-Length says.
    asio::awaitable<std::string> reponse() {
        // The returned length includes the blank line. The read may bring in more than one head,
        // and it completes without touching the socket when recu_ already holds one.
        const auto finTete = co_await asio::async_read_until(socket_, asio::dynamic_buffer(recu_), "\r\n\r\n",
                                                             asio::use_awaitable);
        std::size_t corps = 0;
        // The search covers all of recu_, which may already hold the next answer; the p < finTete
        // test keeps that answer's length from being taken for this one's. "Content-Length: " is
        // 16 characters long, and stoul stops at the CR after the digits.
        if (const auto p = recu_.find("Content-Length: "); p != std::string::npos && p < finTete)
            corps = std::stoul(recu_.substr(p + 16));
        // The body may already have come in with the head. The test also protects the unsigned
        // subtraction below, which would wrap around if recu_ held more than this answer.
        if (recu_.size() < finTete + corps)
            co_await asio::async_read(socket_, asio::dynamic_buffer(recu_), asio::transfer_exactly(finTete + corps - recu_.size()),
                                      asio::use_awaitable);
        std::string une = recu_.substr(0, finTete + corps);
        // Only this answer is removed; bytes of a following one stay for the next call.
        recu_.erase(0, finTete + corps);
        co_return une;
    }
    // True when the speaker closed the connection (end of stream) with nothing more to read.
    asio::awaitable<bool> fermeeParLeServeur() {
        // The buffer must not be empty, since a zero-length read completes at once without
        // reporting the end of stream.
        std::array<char, 1> octet{};
        // This reads the socket and not recu_, so answers must have been taken with reponse()
        // first. A received byte or any error other than eof, such as a reset, gives false; a
        // connection left open and silent keeps the read waiting.
        auto [erreur, lus] = co_await socket_.async_read_some(asio::buffer(octet), enTuple());
        co_return erreur == asio::error::eof && lus == 0;
    }

private:
    asio::ip::tcp::socket socket_;
    // Bytes received but not yet returned by reponse(), carried from one call to the next.
    std::string recu_;
};

class EnceinteFacticeTest : public testing::Test {
protected:
    // Declared before the speaker, which runs on its executor, and so destroyed after it.
    asio::io_context io;
    EnceinteFactice enceinte{io.get_executor()};
};

TEST_F(EnceinteFacticeTest, enregistreChaqueRequeteEtRepondSelonLaMethodeEtLURL) {
    // No datagram is sent here: the recorder only supplies a realistic Transport value. Its ports
    // are picked by the system, so the expected answer is built from udp.transport() too.
    EnregistreurUDP udp(io.get_executor());
    enceinte.regle({"GET", "/info"}, Consigne::reponse().avecEntete("Content-Type", "application/x-apple-binary-plist").avecCorps("bplist00"));
    enceinte.regle({"SETUP"}, Consigne::reponse().avecEntete("Transport", udp.transport()).avecEntete("Session", "1"));
    // This rule and the next both match POST /feedback: 200 is expected there, while /auth-setup
    // gets this 404.
    enceinte.regle({"POST"}, Consigne::reponse(404));
    enceinte.regle({"POST", "/feedback"}, Consigne::reponse(200));

    // The coroutine reaches its captures through the lambda object, a temporary that lasts until
    // the end of this statement, so it has to be finished when execute returns.
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        Client client(io);
        co_await client.connecte(enceinte.port());
        co_await client.ecris("GET /info RTSP/1.0\r\nCSeq: 0\r\nUser-Agent: AirPlay/550.10\r\n\r\n");
        // The expected order is CSeq, Server, the rule's own headers, then a Content-Length that
        // appears only with a body: 8 for "bplist00".
        EXPECT_EQ(co_await client.reponse(), "RTSP/1.0 200 OK\r\nCSeq: 0\r\nServer: AirTunes/105.1\r\n"
                                             "Content-Type: application/x-apple-binary-plist\r\nContent-Length: 8\r\n\r\nbplist00");
        co_await client.ecris("SETUP rtsp://127.0.0.1/42 RTSP/1.0\r\nTransport: x\r\nCSeq: 1\r\n\r\n");
        EXPECT_EQ(co_await client.reponse(), "RTSP/1.0 200 OK\r\nCSeq: 1\r\nServer: AirTunes/105.1\r\nTransport: " +
                                                 udp.transport() + "\r\nSession: 1\r\n\r\n");
        // Two requests in a single write: the speaker has to find where the first ends, then take
        // exactly 3 body bytes for the second, and answer both in order.
        co_await client.ecris("POST /feedback RTSP/1.0\r\nCSeq: 2\r\n\r\nPOST /auth-setup RTSP/1.0\r\nCSeq: 3\r\n"
                              "Content-Length: 3\r\n\r\n\x01\x02\x03");
        EXPECT_EQ(co_await client.reponse(), "RTSP/1.0 200 OK\r\nCSeq: 2\r\nServer: AirTunes/105.1\r\n\r\n");
        EXPECT_EQ(co_await client.reponse(), "RTSP/1.0 404 Not Found\r\nCSeq: 3\r\nServer: AirTunes/105.1\r\n\r\n");
        // Without a rule: 200, and no CSeq when none was sent.
        co_await client.ecris("OPTIONS * RTSP/1.0\r\n\r\n");
        EXPECT_EQ(co_await client.reponse(), "RTSP/1.0 200 OK\r\nServer: AirTunes/105.1\r\n\r\n");
    }());

    EXPECT_EQ(enceinte.lignes(), (std::vector<std::string>{"GET /info", "SETUP rtsp://127.0.0.1/42", "POST /feedback",
                                                          "POST /auth-setup", "OPTIONS *"}));
    const auto requetes = enceinte.requetes();
    // Fatal on failure, because the lines below index up to requetes[4].
    ASSERT_EQ(requetes.size(), 5u);
    EXPECT_EQ(requetes[0].protocole, "RTSP/1.0");
    EXPECT_EQ(requetes[0].entetes, (Entetes{{"CSeq", "0"}, {"User-Agent", "AirPlay/550.10"}}));
    // Sent as "Transport" and looked up in lower case: the lookup ignores case, while the names
    // below keep their spelling and the order in which they were sent.
    EXPECT_EQ(requetes[1].entete("transport"), "x");
    EXPECT_EQ(requetes[1].nomsEntetes(), (std::vector<std::string>{"Transport", "CSeq"}));
    EXPECT_EQ(requetes[3].corps, (Octets{1, 2, 3}));
    EXPECT_TRUE(requetes[4].entetes.empty());
    EXPECT_EQ(enceinte.connexionsAcceptees(), 1u);
    EXPECT_TRUE(enceinte.refus().empty());
}

TEST_F(EnceinteFacticeTest, uneRequeteDecoupeeOctetParOctetEstLueEntiere) {
    const std::string requete = "ANNOUNCE rtsp://127.0.0.1/1 RTSP/1.0\r\nCSeq: 5\r\nContent-Length: 4\r\n\r\nv=0\n";
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        Client client(io);
        co_await client.connecte(enceinte.port());
        // One write per byte, so the request can be cut anywhere, including inside the CR LF CR LF
        // and between the head and its 4-byte body.
        for (const char octet : requete)
            co_await client.ecris(std::string(1, octet));
        EXPECT_THAT(co_await client.reponse(), testing::StartsWith("RTSP/1.0 200 OK\r\nCSeq: 5\r\n"));
    }());
    const auto requetes = enceinte.requetes();
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_EQ(requetes[0].corps, (Octets{'v', '=', '0', '\n'}));
}

// Its delays are timers on the continuous clock: under virtual time an answer held 5 s comes exactly 5 s after
// the request.
TEST(EnceinteFacticeTempsVirtuel, silenceDelaiFermetureEtReglesAUsageCompte) {
    AuralinTests::TempsVirtuel temps;
    EnceinteFactice enceinte(temps.executeur());
    // The last argument is the number of uses. Once it is spent, GET_PARAMETER has no rule left
    // and gets the default 200.
    enceinte.regle({"GET_PARAMETER"}, Consigne::silence(), 1);
    enceinte.regle({"SET_PARAMETER"}, Consigne::reponse(500).apres(5s));
    enceinte.regle({"TEARDOWN"}, Consigne::fermeture().apres(1s));

    temps.execute([&]() -> asio::awaitable<void> {
        Client client(temps.contexte());
        co_await client.connecte(enceinte.port());
        // The first GET_PARAMETER gets nothing; the rule is used up and the second is answered.
        co_await client.ecris("GET_PARAMETER u RTSP/1.0\r\nCSeq: 1\r\n\r\nGET_PARAMETER u RTSP/1.0\r\nCSeq: 2\r\n\r\n");
        // The first answer to arrive carries CSeq 2, which shows both that request 1 got none and
        // that its silence did not hold up the next request.
        EXPECT_THAT(co_await client.reponse(), testing::StartsWith("RTSP/1.0 200 OK\r\nCSeq: 2\r\n"));

        co_await client.ecris("SET_PARAMETER u RTSP/1.0\r\nCSeq: 3\r\n\r\n");
        EXPECT_THAT(co_await client.reponse(), testing::StartsWith("RTSP/1.0 500 Internal Server Error\r\nCSeq: 3\r\n"));
        // An exact comparison is possible because both instants are read in virtual time.
        EXPECT_EQ(temps.maintenant() - enceinte.requetes().back().recueA, 5s);

        co_await client.ecris("TEARDOWN u RTSP/1.0\r\nCSeq: 4\r\n\r\n");
        EXPECT_TRUE(co_await client.fermeeParLeServeur());
        EXPECT_EQ(temps.maintenant() - enceinte.requetes().back().recueA, 1s);
    }());
    // Requests are recorded whatever becomes of them: the silent one and the one answered by a
    // close count too.
    EXPECT_EQ(enceinte.requetes().size(), 4u);
    EXPECT_EQ(enceinte.connexionsFermeesParLEmetteur(), 0u);
}

TEST_F(EnceinteFacticeTest, lesRequetesQuUnRecepteurNeLitPasFermentLaConnexion) {
    struct Cas {
        std::string requete;
        std::string raison;
    };
    // Each case has one defect: a protocol not accepted, a doubled space, a fourth word, no space
    // after the colon, a bare LF, a negative length. The expected reason quotes the offending
    // text.
    const std::vector<Cas> cas{
        {"POST /auth-setup HTTP/1.1\r\n\r\n", "protocole refusé : POST /auth-setup HTTP/1.1"},
        {"OPTIONS  * RTSP/1.0\r\n\r\n", "ligne de départ illisible : OPTIONS  * RTSP/1.0"},
        {"OPTIONS * RTSP/1.0 x\r\n\r\n", "ligne de départ illisible : OPTIONS * RTSP/1.0 x"},
        {"OPTIONS * RTSP/1.0\r\nCSeq:1\r\n\r\n", "en-tête illisible : CSeq:1"},
        {"OPTIONS * RTSP/1.0\nCSeq: 1\r\n\r\n", "fin de ligne sans CR LF : OPTIONS * RTSP/1.0\nCSeq: 1"},
        {"OPTIONS * RTSP/1.0\r\nContent-Length: -1\r\n\r\n", "Content-Length illisible : -1"},
    };
    // Each case needs a new client, since the speaker closes the connection. The refusals pile up
    // across cases, so only the last one is compared.
    for (const auto& c : cas) {
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
            Client client(io);
            co_await client.connecte(enceinte.port());
            co_await client.ecris(c.requete);
            EXPECT_TRUE(co_await client.fermeeParLeServeur()) << c.requete;
        }());
        ASSERT_FALSE(enceinte.refus().empty());
        EXPECT_EQ(enceinte.refus().back(), c.raison);
    }
    // A refused request shows up in refus() and not in requetes().
    EXPECT_TRUE(enceinte.requetes().empty());

    // A receiver of the reference sender reads HTTP/1.1 as well.
    enceinte.accepteProtocole("HTTP/1.1");
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        Client client(io);
        co_await client.connecte(enceinte.port());
        co_await client.ecris("POST /auth-setup HTTP/1.1\r\nCSeq: 0\r\n\r\n");
        // The answer's status line stays RTSP/1.0 even for an HTTP/1.1 request.
        EXPECT_THAT(co_await client.reponse(), testing::StartsWith("RTSP/1.0 200 OK\r\n"));
    }());
    ASSERT_EQ(enceinte.requetes().size(), 1u);
    EXPECT_EQ(enceinte.requetes()[0].protocole, "HTTP/1.1");
}

TEST_F(EnceinteFacticeTest, laFermetureVientDeLEnceinteOuDeLEmetteur) {
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        Client quitte(io);
        co_await quitte.connecte(enceinte.port());
        co_await quitte.ecris("OPTIONS * RTSP/1.0\r\n\r\n");
        // Waiting for the answer makes sure the speaker has accepted the connection and read the
        // request before the client's socket is destroyed with the coroutine.
        co_await quitte.reponse();
    }());
    // The client's socket is gone: the speaker sees the end of the stream.
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        Client reste(io);
        co_await reste.connecte(enceinte.port());
        co_await reste.ecris("OPTIONS * RTSP/1.0\r\n\r\n");
        co_await reste.reponse();
        enceinte.fermeConnexions();
        EXPECT_TRUE(co_await reste.fermeeParLeServeur());
    }());
    EXPECT_EQ(enceinte.connexionsAcceptees(), 2u);
    // Only the first client counts here; the second connection was closed by fermeConnexions(),
    // from the speaker's side.
    EXPECT_EQ(enceinte.connexionsFermeesParLEmetteur(), 1u);
    const auto requetes = enceinte.requetes();
    ASSERT_EQ(requetes.size(), 2u);
    // Connections are numbered from 0, so 1 is the second client.
    EXPECT_EQ(requetes[1].connexion, 1u);
}

TEST_F(EnceinteFacticeTest, lEnregistreurRangeLesDatagrammesDesTroisPortsEtLInjecteurChoisitSonAdresse) {
    EnregistreurUDP udp(io.get_executor());
    InjecteurUDP local(io.get_executor());
    InjecteurUDP etranger(io.get_executor(), "127.0.0.2");
    using Canal = EnregistreurUDP::Canal;

    // The recorder's sockets are bound in its constructor, so the system queues these datagrams
    // even though io has not run yet.
    local.envoie(Octets{1}, udp.port(Canal::audio));
    etranger.envoie(InjecteurUDP::demandeRetransmission(1, 0xFFFF, 3), udp.port(Canal::controle));
    // An empty datagram is valid in UDP and must be recorded like the others, with no bytes.
    local.envoie(Octets{}, udp.port(Canal::temps));
    local.envoie(Octets{2}, udp.port(Canal::audio));
    // The recorder's coroutines progress only while io runs; each turn runs one handler, then
    // counts again.
    while (udp.datagrammes().size() < 4)
        io.run_one();

    const auto recus = udp.datagrammes();
    EXPECT_EQ(recus[0].donnee, Octets{1});
    EXPECT_EQ(recus[1].canal, Canal::controle);
    // After the two fixed bytes come the request's number 1 (00 01), the first missing packet
    // 0xFFFF (FF FF) and the count 3 (00 03), high byte first.
    EXPECT_EQ(recus[1].donnee, (Octets{0x80, 0xD5, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x03}));
    EXPECT_EQ(recus[1].hote, "127.0.0.2");
    EXPECT_EQ(recus[1].port, etranger.port());
    EXPECT_EQ(recus[0].hote, "127.0.0.1");
    EXPECT_TRUE(recus[2].donnee.empty());
    const auto audio = udp.datagrammes(Canal::audio);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0].rang, 0u);
    // The rank is shared by the three ports and survives the filtering: the second audio datagram
    // was the fourth to arrive, hence 3 and not 1.
    EXPECT_EQ(audio[1].rang, 3u);
    EXPECT_EQ(udp.transport(), "RTP/AVP/UDP;unicast;mode=record;control_port=" +
                                   std::to_string(udp.port(Canal::controle)) + ";timing_port=" +
                                   std::to_string(udp.port(Canal::temps)) + ";server_port=" +
                                   std::to_string(udp.port(Canal::audio)));
}

} // namespace
