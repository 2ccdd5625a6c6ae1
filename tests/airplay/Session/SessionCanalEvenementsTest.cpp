// What the event channel makes of one request, without a network: the nature key it is counted under and
// the exact bytes of its answer; and, on virtual time, how it connects to a speaker whose event port is not
// listening yet.

#include "airplay/Session/SessionCanalEvenements.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

using namespace AuralinAirPlay;

namespace {

RequeteRTSP avecType(ValeurPlist type) {
    RequeteRTSP requete("POST", "/command");
    requete.metCorpsPlist({{"type", std::move(type)}, {"value", DictionnairePlist{}}});
    return requete;
}

TEST(SessionCanalEvenements, NatureDuTypeOuDeLaMethodeEtDeLURL) {
    struct Cas {
        RequeteRTSP requete;
        std::string nature;
    };
    RequeteRTSP pasUnePlist("POST", "/command");
    pasUnePlist.corps = {'b', 'p', 'l', 'i', 's', 't'};
    RequeteRTSP sansType("POST", "/command");
    sansType.metCorpsPlist({{"value", 1}});
    const Cas table[] = {
        {avecType("updateInfo"), "updateInfo"},
        {avecType("mise2jour"), "mise2jour"},
        {avecType("été"), "été"},
        {avecType("e\u0301te\u0301"), "e\u0301te\u0301"}, // accents as combining marks
        {avecType(""), ""},
        {avecType(std::string(40, 'a')), std::string(40, 'a')},
        {avecType(std::string(41, 'a')), "POST /command"},
        {avecType("mise-a-jour"), "POST /command"},
        {avecType("mise a jour"), "POST /command"},
        {avecType("\u0301e"), "POST /command"}, // a mark with nothing to sit on
        {avecType(7), "POST /command"},
        {sansType, "POST /command"},
        {pasUnePlist, "POST /command"},
        {RequeteRTSP("GET", "/ping"), "GET /ping"},
    };
    for (const auto& cas : table)
        EXPECT_EQ(SessionCanalEvenements::nature(cas.requete), cas.nature) << cas.nature;
}

TEST(SessionCanalEvenements, ReponseOctetPourOctet) {
    struct Cas {
        RequeteRTSP requete;
        std::string reponse;
    };
    RequeteRTSP numerotee("POST", "/command", "RTSP/1.0", {{"CSeq", "5"}});
    RequeteRTSP casse("POST", "/command", "RTSP/1.0", {{"cseq", " 12 "}});
    const Cas table[] = {
        {numerotee,
         "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq: 5\r\nContent-Length: 0\r\n\r\n"},
        {RequeteRTSP("GET", "/ping"),
         "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nContent-Length: 0\r\n\r\n"},
        // The protocol and the CSeq value come back as they were received.
        {RequeteRTSP("POST", "/x", "HTTP/1.1", {{"CSeq", "0"}}),
         "HTTP/1.1 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq: 0\r\nContent-Length: 0\r\n\r\n"},
        {casse, "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq:  12 \r\nContent-Length: "
                "0\r\n\r\n"},
    };
    for (const auto& cas : table) {
        const auto octets = SessionCanalEvenements::reponse(cas.requete);
        EXPECT_EQ(std::string(octets.begin(), octets.end()), cas.reponse);
    }
}

// A loopback port that is bound and not listening: the system refuses every connection to it until it
// listens.
class PortFerme {
public:
    PortFerme() : descripteur_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(descripteur_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        socklen_t longueur = sizeof adresse;
        ::getsockname(descripteur_, reinterpret_cast<sockaddr*>(&adresse), &longueur);
        port_ = ntohs(adresse.sin_port);
    }
    ~PortFerme() { ::close(descripteur_); }
    PortFerme(const PortFerme&) = delete;
    PortFerme& operator=(const PortFerme&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    void ecoute() { ::listen(descripteur_, 4); }

private:
    int descripteur_;
    std::uint16_t port_ = 0;
};

TEST(SessionCanalEvenements, UnRefusEstRetenteApres300msJusquALaCinquiemeTentative) {
    using namespace std::chrono_literals;
    struct Cas {
        // When the port starts listening, if ever.
        std::optional<Auralin::Duree> ecouteApres;
        // The attempt that succeeds, or the refusal of the fifth, at that instant.
        std::optional<ErreurAirPlay> echec;
        Auralin::Duree fin;
    };
    const Cas table[] = {
        {0ms, std::nullopt, 0ms},
        {450ms, std::nullopt, 600ms},
        {1150ms, std::nullopt, 1200ms},
        {std::nullopt, ErreurAirPlay::connexionRefusee(), 1200ms},
        {1250ms, ErreurAirPlay::connexionRefusee(), 1200ms},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.ecouteApres ? cas.ecouteApres->count() : -1);
        AuralinTests::TempsVirtuel temps;
        PortFerme port;
        if (cas.ecouteApres == 0ms) port.ecoute();
        if (cas.ecouteApres > 0ms)
            Auralin::lance(temps.executeur(), [&, apres = *cas.ecouteApres]() -> asio::awaitable<void> {
                co_await Auralin::dorsSansInterruption(apres);
                port.ecoute();
            });
        std::optional<ErreurAirPlay> echec;
        Auralin::Duree fin{};
        temps.execute([&]() -> asio::awaitable<void> {
            echec = co_await AuralinTests::echecDe(SessionCanalEvenements::connecte("127.0.0.1", port.port(), 5s));
            fin = temps.ecoule();
        }());
        EXPECT_EQ(echec, cas.echec);
        EXPECT_EQ(fin, cas.fin);
    }
}

} // namespace
