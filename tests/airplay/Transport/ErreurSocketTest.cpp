#include "airplay/Transport/ErreurSocket.hpp"

#include "airplay/Transport/ConnexionTCP.hpp"
#include "airplay/Transport/SocketUDP.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/CaptureJournal.hpp"
#include "tests/commun/DescripteursEpuises.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>

using namespace AuralinAirPlay;
using AuralinTests::echecDe;
using testing::HasSubstr;

namespace {

// The cases by errno are checked through ConnexionTCP::traduit; here, what the other errors say.
TEST(ErreurSocket, uneAutreErreurEstReseauAvecLeMessageDuSysteme) {
    EXPECT_EQ(erreurSocket(EACCES), ErreurAirPlay::reseau(std::strerror(EACCES)));
    EXPECT_EQ(erreurSocket(EACCES, "sendto"),
              ErreurAirPlay::reseau(std::string("sendto : ") + std::strerror(EACCES)));
    EXPECT_EQ(erreurSocket(EHOSTUNREACH, "sendto"), ErreurAirPlay::introuvable());
}

// Out of descriptors, a connection or a UDP socket that cannot be made says so, in its error and on a log line
// of its own, and never blames the speaker: Asio's connect reported the socket it could not open as a
// cancelled connection, "La connexion avec l'enceinte a été coupée".
TEST(ErreurSocket, uneOuvertureSansDescripteurLibreDitLaPenurieSansAccuserLEnceinte) {
    asio::io_context io;
    std::uint16_t portFerme = 0;
    {
        asio::ip::tcp::acceptor temporaire(io, {asio::ip::address_v4::loopback(), 0});
        portFerme = temporaire.local_endpoint().port();
    }
    // Both paths once with descriptors to spare (see DescripteursEpuises).
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        const auto refus = co_await echecDe(ConnexionTCP::ouvre("127.0.0.1", portFerme));
        EXPECT_EQ(refus, ErreurAirPlay::connexionRefusee());
    }());
    SocketUDP(io.get_executor());
    // Its descriptor is closed on its context.
    io.restart();
    io.poll();

    AuralinTests::CaptureJournal journal;
    std::optional<ErreurAirPlay> tcp;
    std::optional<ErreurAirPlay> udp;
    long limite = 0;
    {
        AuralinTests::DescripteursEpuises epuises;
        limite = AuralinTests::DescripteursEpuises::limite();
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
            tcp = co_await echecDe(ConnexionTCP::ouvre("127.0.0.1", portFerme));
        }());
        try {
            SocketUDP socket(io.get_executor());
        } catch (const ErreurAirPlay& erreur) {
            udp = erreur;
        }
    }
    const std::string penurie = "plus aucun descripteur de fichier libre : le programme a atteint sa limite de " +
                                std::to_string(limite) + " descripteurs (" + texteErrno(EMFILE) + ")";
    EXPECT_EQ(tcp, ErreurAirPlay::reseau(penurie));
    EXPECT_EQ(udp, ErreurAirPlay::reseau("socket : " + penurie));
    const auto lignes = journal.texte();
    EXPECT_THAT(lignes, HasSubstr("[descripteurs] erreur : " + penurie + "\n"));
    EXPECT_THAT(lignes, HasSubstr("[descripteurs] erreur : socket : " + penurie + "\n"));

    EXPECT_EQ(erreurSocket(ENFILE, "socket"),
              ErreurAirPlay::reseau("socket : plus aucun descripteur de fichier libre : le système entier a atteint "
                                    "sa limite (" + texteErrno(ENFILE) + ")"));
}

} // namespace
