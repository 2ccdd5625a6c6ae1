/*
 * Exercises a UDP socket and its address type against the real system, with traffic sent over IPv4
 * loopback. A sent datagram first waits in the system's buffer, moves to the receiving socket's
 * own queue only while the shared context runs, and is then taken by a read. The tests therefore
 * control what has arrived by choosing when they poll the context, run a coroutine on it or sleep
 * in one. Failures are caught as error values and compared whole, message included. The address
 * tests need no context: they check text forms, equality and hashing.
 */
#include "airplay/Transport/SocketUDP.hpp"

#include "tests/commun/Boucle.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

using AuralinTests::octets;
using AuralinTests::texte;

// Walking the directory opens a descriptor that is itself listed, so the count is one too high
// each time. Only the comparison of two calls means something.
std::size_t descripteursOuverts() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

class SocketUDPTest : public ::testing::Test {
protected:
    // As a fixture member, it outlives the sockets that each test body creates on its executor.
    asio::io_context io;

    // Gives the IPv4 loopback address whatever the socket's family, so it suits only the IPv4
    // sockets as a destination.
    AdresseUDP boucle(const SocketUDP& socket) { return AdresseUDP("127.0.0.1", socket.portLocal()); }
};

TEST_F(SocketUDPTest, unPortNulDonneLePortChoisiEtUnPortPrisEstRefuseSansFuite) {
    SocketUDP premiere(io.get_executor());
    EXPECT_NE(premiere.portLocal(), 0);
    EXPECT_EQ(premiere.famille(), SocketUDP::Famille::ipv4);
    // Counted once the first socket is open, so that an equal count after the refusal shows that
    // the failed constructor gave its descriptor back.
    const auto avant = descripteursOuverts();
    try {
        SocketUDP seconde(io.get_executor(), premiere.portLocal());
        ADD_FAILURE() << "le port pris a été accepté";
    } catch (const ErreurAirPlay& erreur) {
        EXPECT_EQ(erreur, ErreurAirPlay::reseau("port UDP " + std::to_string(premiere.portLocal()) +
                                                " déjà utilisé"));
    }
    EXPECT_EQ(descripteursOuverts(), avant);
    SocketUDP v6(io.get_executor(), 0, SocketUDP::Famille::ipv6);
    EXPECT_NE(v6.portLocal(), 0);
}

// Of 1030 datagrams the queue keeps 1024, so the six oldest, "1" to "6", are dropped and counted.
// The first read gives "7", the six reads end at "12", and the next one takes "13" to check its
// sender and its arrival time.
TEST_F(SocketUDPTest, sansLecteurLaFileGardeLes1024PlusRecentsEtCompteLesAutres) {
    SocketUDP recepteur(io.get_executor());
    SocketUDP emetteur(io.get_executor());
    for (int i = 1; i <= 1030; ++i) {
        EXPECT_TRUE(emetteur.envoie(octets(std::to_string(i)), boucle(recepteur)));
        io.poll(); // drained as it arrives, as the socket's own thread would
    }
    execute(io, [&]() -> asio::awaitable<void> {
        std::vector<std::string> lus;
        for (int i = 0; i < 6; ++i)
            lus.push_back(texte((co_await recepteur.recois(1s)).donnee));
        EXPECT_EQ(lus, (std::vector<std::string>{"7", "8", "9", "10", "11", "12"}));
        const auto dernier = co_await recepteur.recois(1s);
        EXPECT_EQ(dernier.expediteur, boucle(emetteur));
        EXPECT_LE(dernier.recuA, Auralin::HorlogeContinue::now());
    }());
    EXPECT_EQ(recepteur.datagrammesPerdus(), 6u);
}

TEST_F(SocketUDPTest, unDatagrammeVideEstRecuEtEnvoye) {
    SocketUDP socket(io.get_executor());
    execute(io, [&]() -> asio::awaitable<void> {
        auto lecture = Auralin::lance(io.get_executor(), socket.recois(std::nullopt));
        // Lets the launched read start waiting, so that the empty datagram has to wake a reader
        // and not be mistaken for nothing received.
        co_await Auralin::dors(10ms);
        EXPECT_TRUE(socket.envoie(Octets{}, boucle(socket)));
        const auto recu = co_await lecture.resultat();
        EXPECT_TRUE(recu.donnee.empty());
        EXPECT_EQ(recu.expediteur.port(), socket.portLocal());
    }());
}

// A flood must not hold the context's thread until it ends: the reader, resumed by the first datagram, runs
// while most of the flood still waits in the system's buffer, so that closing from there keeps it out.
TEST_F(SocketUDPTest, unAffluxLaisseTournerLesAutresTraitementsAvantDEtreVide) {
    SocketUDP recepteur(io.get_executor());
    SocketUDP emetteur(io.get_executor());
    constexpr int afflux = 100;
    // The context does not run during this loop, so the whole flood is in the system's buffer
    // before the first read.
    for (int i = 0; i < afflux; ++i)
        ASSERT_TRUE(emetteur.envoie(octets("x"), boucle(recepteur)));
    execute(io, [&]() -> asio::awaitable<void> {
        co_await recepteur.recois(std::nullopt);
        recepteur.ferme();
        int pris = 0;
        // Counts what had already reached the queue when the socket closed: each successful read
        // adds one, and the first failing read ends the loop. A socket that emptied the system's
        // buffer in one go would give 99 here, well over the limit of 50.
        while (!co_await echecDe(recepteur.recois(std::nullopt)))
            ++pris;
        EXPECT_LT(pris, afflux / 2);
    }());
}

TEST_F(SocketUDPTest, lesLecturesSeTerminentParDelaiAnnulationFermetureOuConcurrence) {
    SocketUDP socket(io.get_executor());
    execute(io, [&]() -> asio::awaitable<void> {
        // A delay already past ends the read with the same error as one that runs out while
        // waiting.
        const auto echue = co_await echecDe(socket.recois(-1s));
        EXPECT_EQ(echue, ErreurAirPlay::delaiDepasse());
        const auto courte = co_await echecDe(socket.recois(20ms));
        EXPECT_EQ(courte, ErreurAirPlay::delaiDepasse());

        auto premiere = Auralin::lance(io.get_executor(), socket.recois(std::nullopt));
        // The first read must already be waiting, or the second would not be the one refused.
        co_await Auralin::dors(10ms);
        const auto seconde = co_await echecDe(socket.recois(std::nullopt));
        EXPECT_EQ(seconde, ErreurAirPlay::etatInvalide("deux lectures en même temps sur le port UDP " +
                                                       std::to_string(socket.portLocal())));
        // The refused second read left the first one waiting, so it is still there to cancel. The
        // socket then accepts a new read, below.
        premiere.annule();
        const auto annulee = co_await echecDe(premiere.resultat());
        EXPECT_EQ(annulee, ErreurAirPlay::annulee());

        // Closing wakes the reader; what was queued before is still read, then the end.
        auto enAttente = Auralin::lance(io.get_executor(), socket.recois(std::nullopt));
        co_await Auralin::dors(10ms);
        socket.ferme();
        const auto fermee = co_await echecDe(enAttente.resultat());
        EXPECT_EQ(fermee, ErreurAirPlay::connexionPerdue());
        // A second close must be accepted without an exception.
        socket.ferme();
    }());
}

TEST_F(SocketUDPTest, apresFermetureLaFileSeLitPuisLaFinEstSignalee) {
    SocketUDP socket(io.get_executor());
    EXPECT_TRUE(socket.envoie(octets("a"), boucle(socket)));
    EXPECT_TRUE(socket.envoie(octets("b"), boucle(socket)));
    execute(io, [&]() -> asio::awaitable<void> {
        // Gives the context time to bring both datagrams into the socket's queue. Closing keeps
        // out whatever is still in the system's buffer, so without this pause "a" and "b" could be
        // lost.
        co_await Auralin::dors(20ms);
        socket.ferme();
        std::vector<std::string> lus;
        lus.push_back(texte((co_await socket.recois(1s)).donnee));
        lus.push_back(texte((co_await socket.recois(1s)).donnee));
        EXPECT_EQ(lus, (std::vector<std::string>{"a", "b"}));
        const auto fin = co_await echecDe(socket.recois(1s));
        EXPECT_EQ(fin, ErreurAirPlay::connexionPerdue());
    }());
    try {
        socket.envoie(octets("c"), boucle(socket));
        ADD_FAILURE() << "envoi accepté après fermeture";
    } catch (const ErreurAirPlay& erreur) {
        EXPECT_EQ(erreur, ErreurAirPlay::connexionPerdue());
    }
}

TEST_F(SocketUDPTest, uneDestinationDUneAutreFamilleEstRefuseeMemeApresFermeture) {
    SocketUDP v4(io.get_executor());
    SocketUDP v6(io.get_executor(), 0, SocketUDP::Famille::ipv6);
    const std::vector<std::pair<SocketUDP*, AdresseUDP>> cas{
        {&v4, AdresseUDP("::1", 9)},
        {&v6, AdresseUDP("127.0.0.1", 9)},
    };
    // With one socket closed and the other open, both must report the family error: the
    // destination is checked before the closed state, which would otherwise give the lost
    // connection error.
    v4.ferme();
    for (const auto& [socket, destination] : cas) {
        try {
            socket->envoie(octets("x"), destination);
            ADD_FAILURE() << destination.description();
        } catch (const ErreurAirPlay& erreur) {
            EXPECT_EQ(erreur, ErreurAirPlay::reseau("adresse " + destination.description() +
                                                    " d'une autre famille que la socket"));
        }
    }
    EXPECT_EQ(AdresseUDP("::1", 9).description(), "[::1]:9");
}

TEST_F(SocketUDPTest, quatreFilsEnvoientEnMemeTempsSansRienPerdre) {
    SocketUDP recepteur(io.get_executor());
    SocketUDP emetteur(io.get_executor());
    constexpr int parFil = 50;
    std::vector<std::thread> fils;
    for (int f = 0; f < 4; ++f)
        fils.emplace_back([&, f] {
            // The texts differ across threads because i stays below 1000: thread 2 sends "2000" to
            // "2049", thread 3 "3000" to "3049".
            for (int i = 0; i < parFil; ++i)
                EXPECT_TRUE(emetteur.envoie(octets(std::to_string(f * 1000 + i)), boucle(recepteur)));
        });
    for (auto& fil : fils)
        fil.join();
    std::set<std::string> recus;
    execute(io, [&]() -> asio::awaitable<void> {
        // The set ignores repeats, so reaching 200 means that each text came through intact. If
        // one is missing, the 2 s limit on a read ends the wait.
        while (recus.size() < 4 * parFil)
            recus.insert(texte((co_await recepteur.recois(2s)).donnee));
    }());
    EXPECT_EQ(recus.size(), 4u * parFil);
    EXPECT_EQ(recepteur.datagrammesPerdus(), 0u);
}

TEST(AdresseUDP, unHoteAUneSeuleFormeCanonique) {
    const std::pair<std::string, std::string> cas[] = {
        {"192.0.2.1", "192.0.2.1"},
        {"::ffff:192.0.2.1", "192.0.2.1"},
        {"::FFFF:c000:0201", "192.0.2.1"},
        {"FE80:0:0:0:0:0:0:1", "fe80::1"},
        {"::1", "::1"},
        {"fe80::1%lo", "fe80::1%lo"},
        {"enceinte.local", "enceinte.local"},
    };
    for (const auto& [hote, canonique] : cas)
        EXPECT_EQ(AdresseUDP::hoteCanonique(hote), canonique) << hote;
}

TEST(AdresseUDP, neResoutAucunNomEtNeCompareQueLeTexteEtLePort) {
    // A zero byte would cut the text that the system reads short of the one compared and logged.
    for (const std::string& hote : std::vector<std::string>{"localhost", "exemple.invalid", "", "::g",
                                                            "300.1.1.1", std::string("127.0.0.1\0.9", 12)}) {
        try {
            AdresseUDP adresse(hote, 7000);
            ADD_FAILURE() << hote;
        } catch (const ErreurAirPlay& erreur) {
            EXPECT_EQ(erreur, ErreurAirPlay::reseau("adresse UDP non numérique ou invalide : " + hote));
        }
    }
    // The same address with other padding bytes in its raw form.
    sockaddr_in brute{};
    brute.sin_family = AF_INET;
    brute.sin_port = htons(7000);
    brute.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nonzero padding makes the raw bytes differ while the address and port stay the same. The
    // inequality of the raw forms below proves that the difference survived, so the equal
    // comparison and equal hashes cannot come from identical bytes.
    brute.sin_zero[0] = 0x7f;
    const auto lue = AdresseUDP::depuisBrute(reinterpret_cast<const sockaddr*>(&brute), sizeof brute);
    ASSERT_TRUE(lue);
    const AdresseUDP texte("127.0.0.1", 7000);
    EXPECT_NE(lue->brute(), texte.brute());
    EXPECT_EQ(*lue, texte);
    EXPECT_EQ(std::hash<AdresseUDP>{}(*lue), std::hash<AdresseUDP>{}(texte));
    EXPECT_FALSE(texte.estIPv6());
    EXPECT_TRUE(AdresseUDP("fe80::1", 1).estIPv6());
}

} // namespace
