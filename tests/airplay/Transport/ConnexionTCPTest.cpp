#include "airplay/Transport/ConnexionTCP.hpp"

#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;
using asio::ip::tcp;
using Cas = ErreurAirPlay::Cas;

namespace {

using AuralinTests::octets;
using AuralinTests::texte;

// A peer on 127.0.0.1 whose behaviour each test scripts.
class Pair {
public:
    // Port 0 lets the kernel pick a free port, which port() then reports. The acceptor listens
    // from its construction, so a client may connect before accepte() runs: the handshake waits in
    // the kernel's queue.
    explicit Pair(asio::io_context& io) : accepteur_(io, {asio::ip::address_v4::loopback(), 0}) {}
    std::uint16_t port() const { return accepteur_.local_endpoint().port(); }
    // Each write leaves at once, not once the previous one is acknowledged.
    asio::awaitable<tcp::socket> accepte() {
        auto socket = co_await accepteur_.async_accept(asio::use_awaitable);
        socket.set_option(tcp::no_delay(true));
        co_return socket;
    }

    // Takes the next connection and keeps it open without ever reading or writing.
    void accepteEtSeTait() {
        Auralin::lance(accepteur_.get_executor(), [this]() -> asio::awaitable<void> {
            // The socket belongs to this coroutine's frame. The long sleep keeps it open;
            // returning here would destroy it and the client would see the end of the stream.
            auto socket = co_await accepte();
            co_await Auralin::dors(std::chrono::hours(1));
        });
    }

private:
    tcp::acceptor accepteur_;
};

asio::awaitable<void> ecris(tcp::socket& socket, std::string_view donnee) {
    // async_write finishes only when the whole view has been taken, so the bytes behind `donnee`
    // must live until then. Literals do, and so does a temporary inside the caller's co_await
    // expression.
    co_await asio::async_write(socket, asio::buffer(donnee), asio::use_awaitable);
}

// Reads on the connection until `attendu` bytes came, giving the sizes of the reads.
asio::awaitable<std::vector<std::size_t>> lisJusqua(ConnexionTCP& connexion, std::size_t attendu,
                                                    std::string* recu) {
    std::vector<std::size_t> tailles;
    std::size_t total = 0;
    // The total may pass `attendu` if the last read brings more, so a caller that reads in two
    // steps needs the peer to pause between the two parts.
    while (total < attendu) {
        // The five seconds apply to each read, not to the whole loop. A read that fails throws
        // through here, and the sizes gathered so far are lost.
        const Octets morceau = co_await connexion.recois(5s);
        tailles.push_back(morceau.size());
        total += morceau.size();
        if (recu) recu->append(morceau.begin(), morceau.end());
    }
    co_return tailles;
}

// Reverses the bits of every byte and delivers clear bytes by whole units of 4, as a framed cipher would.
class InversionParQuatre final : public TransformationFlux {
public:
    Octets chiffre(OctetsVue clair) override {
        // The complement is its own inverse and keeps the size, so the same operation serves both
        // directions: 0x61 becomes 0x9E, and 0x9E becomes 0x61 again.
        Octets sortie(clair.begin(), clair.end());
        for (auto& octet : sortie)
            octet = static_cast<std::uint8_t>(~octet);
        return sortie;
    }
    Octets dechiffre(OctetsVue recu) override {
        enAttente_.insert(enAttente_.end(), recu.begin(), recu.end());
        // Integer division rounds down to whole units. With "abcdef" waiting, 6 / 4 * 4 = 4:
        // "abcd" is delivered and "ef" stays. When "gh" arrives, 2 + 2 = 4 bytes are complete and
        // "efgh" comes out. With fewer than 4 bytes the result is empty.
        const std::size_t complets = enAttente_.size() / 4 * 4;
        Octets clair(enAttente_.begin(), enAttente_.begin() + static_cast<std::ptrdiff_t>(complets));
        enAttente_.erase(enAttente_.begin(), enAttente_.begin() + static_cast<std::ptrdiff_t>(complets));
        for (auto& octet : clair)
            octet = static_cast<std::uint8_t>(~octet);
        return clair;
    }

private:
    // Still encoded bytes of an unfinished unit. Between two calls it holds 0 to 3 of them, which
    // ties an instance to a single stream.
    Octets enAttente_;
};

// The peer's side of InversionParQuatre, without its grouping by 4, so a test can send a partial
// unit on purpose.
std::string inverse(std::string_view clair) {
    std::string sortie(clair);
    for (auto& c : sortie)
        c = static_cast<char>(~c);
    return sortie;
}

// Every exchange is with a peer in the same context: the pauses that order them take no real time.
class ConnexionTCPTest : public ::testing::Test {
protected:
    AuralinTests::TempsVirtuel temps;
    // Refers to the context owned by `temps`, so it must be declared after it: members are
    // initialised in declaration order.
    asio::io_context& io = temps.contexte();
};

// A name lookup runs on Asio's resolver thread, and a flood waits on the kernel's flow control: both take real
// time that a virtual clock would jump over.
class ConnexionTCPEnTempsReel : public ::testing::Test {
protected:
    asio::io_context io;
};

TEST_F(ConnexionTCPTest, recoitCeQuiArriveEnMorceauxEtEnvoieDansLOrdreDesAppels) {
    Pair pair(io);
    std::string recuParLePair;
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        auto socket = co_await pair.accepte();
        // The pieces are 12, 5 and 2 bytes, hence the 19 awaited below. The pause after the last
        // one keeps the next 10 bytes out of that first count; merged with it, they would leave
        // the second lisJusqua waiting for bytes that never come.
        for (std::string_view morceau : {"RTSP/1.0 200", " OK\r\n", "\r\n"}) {
            co_await ecris(socket, morceau);
            co_await Auralin::dors(20ms);
        }
        co_await ecris(socket, "un\r\ndeux\r\n");
        std::string tampon(10, '\0');
        // Completes only with all 10 bytes, so a non-empty recuParLePair means that both sends
        // have arrived.
        co_await asio::async_read(socket, asio::buffer(tampon), asio::use_awaitable);
        recuParLePair = tampon;
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
        EXPECT_EQ(connexion->adresseLocale(), "127.0.0.1");
        EXPECT_EQ(connexion->adresseDistante(), "127.0.0.1");
        std::string recu;
        co_await lisJusqua(*connexion, 19, &recu);
        co_await lisJusqua(*connexion, 10, &recu);
        EXPECT_EQ(recu, "RTSP/1.0 200 OK\r\n\r\nun\r\ndeux\r\n");
        // Two sends in flight at once leave in call order.
        auto premier = Auralin::lance(io.get_executor(), connexion->envoie(octets("12345")));
        // Launched before the first send is awaited, so both are pending together and the order
        // cannot come from the test waiting between them.
        auto second = Auralin::lance(io.get_executor(), connexion->envoie(octets("67890")));
        co_await premier.resultat();
        co_await second.resultat();
        // A finished send does not mean the peer has read it, so the client waits for the peer's
        // own record before the context stops being driven.
        while (recuParLePair.empty())
            co_await Auralin::dors(5ms);
    }());
    EXPECT_EQ(recuParLePair, "1234567890");
}

TEST_F(ConnexionTCPEnTempsReel, unNomDHoteEstResoluParLeSysteme) {
    Pair pair(io);
    // The accepted socket is dropped at once, which closes the peer's end. That is enough here, as
    // only the host and the address are checked and no data is exchanged.
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> { co_await pair.accepte(); });
    execute(io, [&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("localhost", pair.port());
        EXPECT_EQ(connexion->hote(), "localhost");
        // hote() keeps the name as given while adresseDistante() shows what it resolved to. The
        // peer listens on IPv4 only, so the opening has to end on that address even if the system
        // also offers ::1.
        EXPECT_EQ(connexion->adresseDistante(), "127.0.0.1");
    }());
}

TEST_F(ConnexionTCPTest, lOuvertureEchoueSurUnPortFermeOuNul) {
    std::uint16_t portFerme;
    {
        // Binding and then destroying the acceptor yields a port number on which nothing listens
        // any more, so connecting to it is refused.
        Pair temporaire(io);
        portFerme = temporaire.port();
    }
    temps.execute([&]() -> asio::awaitable<void> {
        const auto refus = co_await echecDe(ConnexionTCP::ouvre("127.0.0.1", portFerme));
        EXPECT_EQ(refus, ErreurAirPlay::connexionRefusee());
        // Port 0 gets a network error with its own message, distinct from the refusal of a closed
        // port.
        const auto nul = co_await echecDe(ConnexionTCP::ouvre("127.0.0.1", 0));
        EXPECT_EQ(nul, ErreurAirPlay::reseau("port 0 invalide"));
    }());
}

// A listening socket whose accept queue is full drops new handshakes: the opening never completes.
class PairSature {
public:
    PairSature() : ecoute_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in adresse{};
        adresse.sin_family = AF_INET;
        adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t longueur = sizeof adresse;
        ::bind(ecoute_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        ::listen(ecoute_, 0);
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&adresse), &longueur);
        // The bind asked for port 0, so the real port is known only after getsockname. It comes in
        // network byte order, and `adresse` keeps it in that form for the connects below.
        port_ = ntohs(adresse.sin_port);
        for (auto& client : clients_) {
            // Non-blocking, because a connect that finds the queue full would otherwise hold up
            // the constructor. Four attempts are made against a backlog of 0 to fill the queue.
            client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        }
        ::usleep(100000);
    }
    ~PairSature() {
        for (int client : clients_)
            ::close(client);
        ::close(ecoute_);
    }
    std::uint16_t port() const { return port_; }

private:
    int ecoute_;
    std::uint16_t port_ = 0;
    // Kept open until the destructor, since these connections are what occupies the queue.
    int clients_[4] = {};
};

TEST_F(ConnexionTCPTest, lOuvertureSArreteASonDelaiOuASonAnnulation) {
    PairSature pair;
    temps.execute([&]() -> asio::awaitable<void> {
        // The handshake cannot complete, so only the 100 ms deadline can end this opening. The
        // next one is given no explicit deadline and is cancelled after 50 ms, which must be
        // reported as a cancellation and not as a timeout.
        const auto echue = co_await echecDe(ConnexionTCP::ouvre("127.0.0.1", pair.port(), 100ms));
        EXPECT_EQ(echue, ErreurAirPlay::delaiDepasse());
        auto ouverture = Auralin::lance(io.get_executor(), ConnexionTCP::ouvre("127.0.0.1", pair.port()));
        co_await Auralin::dors(50ms);
        ouverture.annule();
        const auto annulee = co_await echecDe(ouverture.resultat());
        EXPECT_EQ(annulee, ErreurAirPlay::annulee());
    }());
}

TEST_F(ConnexionTCPTest, laFinDuFluxEtUneReinitialisationSontDuesAuPair) {
    for (const bool reinitialise : {false, true}) {
        SCOPED_TRACE(reinitialise ? "réinitialisation" : "fin du flux");
        Pair pair(io);
        Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
            auto socket = co_await pair.accepte();
            co_await ecris(socket, "dernier");
            // The client starts reading at about 20 ms and takes "dernier" at once, so its second
            // read is already waiting when the peer closes at about 30 ms.
            co_await Auralin::dors(30ms);
            // Lingering with a zero timeout makes close() send a reset instead of a normal end of
            // stream. Both must give the client the same error and the same answer from
            // fermeeParLePair().
            if (reinitialise) socket.set_option(asio::socket_base::linger(true, 0));
            socket.close();
        });
        temps.execute([&]() -> asio::awaitable<void> {
            auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
            co_await Auralin::dors(20ms);
            // What came before the end is still read; then the waiting reader wakes with the end.
            const auto avantLaFin = texte(co_await connexion->recois(5s));
            EXPECT_EQ(avantLaFin, "dernier");
            const auto fin = co_await echecDe(connexion->recois(5s));
            EXPECT_EQ(fin, ErreurAirPlay::connexionPerdue());
            const auto parLePair = co_await connexion->fermeeParLePair();
            EXPECT_TRUE(parLePair);
            const auto envoiApres = co_await echecDe(connexion->envoie(octets("x")));
            EXPECT_EQ(envoiApres, ErreurAirPlay::connexionPerdue());
        }());
    }
}

TEST_F(ConnexionTCPEnTempsReel, unAfflux1MioSuspendLaReceptionJusquaLaLecture) {
    Pair pair(io);
    // 24 MiB has to exceed what the connection and the kernel's socket buffers can hold together.
    // With a smaller flood the peer could finish writing before anyone reads, and the check on
    // `tout` would fail.
    constexpr std::size_t total = 24 * 1024 * 1024;
    bool tout = false;
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        auto socket = co_await pair.accepte();
        const std::string flot(total, 'a');
        co_await asio::async_write(socket, asio::buffer(flot), asio::use_awaitable);
        // Reached only once the kernel has taken the last byte, so it tells whether the peer was
        // held back.
        tout = true;
        co_await Auralin::dors(1h);
    });
    auto lecteur = Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
        // Real time in which nobody reads, so the buffers fill and the peer's write stalls.
        co_await Auralin::dors(300ms);
        // Paused at the cap: the peer cannot write everything while nobody reads.
        EXPECT_FALSE(tout);
        const auto tailles = co_await lisJusqua(*connexion, total, nullptr);
        // A single read may return everything buffered. The bound allows one chunk above the cap,
        // as for a chunk received when the buffer was just under it.
        EXPECT_LE(*std::max_element(tailles.begin(), tailles.end()),
                  ConnexionTCP::plafondTampon + ConnexionTCP::tailleMorceau);
        EXPECT_TRUE(tout);
    });
    execute(io, lecteur.resultat());
}

TEST_F(ConnexionTCPTest, chaqueAttenteSeTermineParSonDelaiOuSonAnnulation) {
    Pair pair(io);
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        auto socket = co_await pair.accepte();
        // Must outlast the failing reads below, which take about 40 ms in all; an earlier reply
        // would let one of them succeed.
        co_await Auralin::dors(200ms);
        co_await ecris(socket, "réponse");
        co_await Auralin::dors(1h); // never reads: the sends pile up
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
        // A late or cancelled read leaves the connection open.
        const auto lectureEchue = co_await echecDe(connexion->recois(20ms));
        EXPECT_EQ(lectureEchue, ErreurAirPlay::delaiDepasse());
        // A negative delay counts as already expired: the read fails with the timeout error
        // instead of waiting without limit.
        const auto lectureSansTemps = co_await echecDe(connexion->recois(-1s));
        EXPECT_EQ(lectureSansTemps, ErreurAirPlay::delaiDepasse());
        // Without a deadline, only data, the end of the connection or a cancellation can finish
        // this read.
        auto lecture = Auralin::lance(io.get_executor(), connexion->recois(std::nullopt));
        co_await Auralin::dors(20ms);
        // One reader at a time; the first keeps waiting.
        const auto deuxieme = co_await echecDe(connexion->recois(std::nullopt));
        EXPECT_EQ(deuxieme, ErreurAirPlay::etatInvalide("deux lectures en même temps sur 127.0.0.1:" +
                                                        std::to_string(pair.port())));
        lecture.annule();
        const auto lectureAnnulee = co_await echecDe(lecture.resultat());
        EXPECT_EQ(lectureAnnulee, ErreurAirPlay::annulee());
        const auto fermee = co_await connexion->estFermee();
        EXPECT_FALSE(fermee);
        // The earlier timeouts, the refused second reader and the cancellation must not have lost
        // anything: the reply reaches this new read whole.
        const auto reponse = texte(co_await connexion->recois(5s));
        EXPECT_EQ(reponse, "réponse");

        // A send that cannot leave (the peer does not read) ends the connection when cancelled.
        const Octets enorme(64 * 1024 * 1024, 0x55);
        // The one-hour deadline is far beyond the 50 ms before the cancellation, so the
        // cancellation is what ends the send.
        auto envoi = Auralin::lance(io.get_executor(), connexion->envoie(enorme, 1h));
        co_await Auralin::dors(50ms);
        envoi.annule();
        const auto envoiAnnule = co_await echecDe(envoi.resultat());
        EXPECT_EQ(envoiAnnule, ErreurAirPlay::annulee());
        // Unlike a cancelled read, a cancelled send under way becomes the closing reason. The end
        // is local, so fermeeParLePair() must stay false.
        const auto raison = co_await connexion->raisonFermeture();
        EXPECT_EQ(raison, ErreurAirPlay::annulee());
        const auto parLePair = co_await connexion->fermeeParLePair();
        EXPECT_FALSE(parLePair);
    }());
}

TEST_F(ConnexionTCPTest, unEnvoiEnRetardEtUnEnvoiAnnuleAvantTerminentDifferemment) {
    Pair pair(io);
    pair.accepteEtSeTait();
    temps.execute([&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
        // Already cancelled: nothing is sent and the connection stays as it was.
        auto avant = Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
            co_await Auralin::dors(1h);
            co_await connexion->envoie(octets("rien"));
        });
        // The cancellation comes ahead of the send, with no byte on its way, so the connection can
        // stay open.
        avant.annule();
        const auto envoiDejaAnnule = co_await echecDe(avant.resultat());
        EXPECT_EQ(envoiDejaAnnule, ErreurAirPlay::annulee());
        const auto fermee = co_await connexion->estFermee();
        EXPECT_FALSE(fermee);
        // Late: the connection ends with the deadline.
        const Octets enorme(64 * 1024 * 1024, 0x55);
        // The peer never reads, so 64 MiB cannot leave within 50 ms.
        const auto envoiEnRetard = co_await echecDe(connexion->envoie(enorme, 50ms));
        EXPECT_EQ(envoiEnRetard, ErreurAirPlay::delaiDepasse());
        const auto raison = co_await connexion->raisonFermeture();
        EXPECT_EQ(raison, ErreurAirPlay::delaiDepasse());
        // A later send reports the recorded reason, here the timeout, and not a generic lost
        // connection.
        const auto envoiApres = co_await echecDe(connexion->envoie(octets("après")));
        EXPECT_EQ(envoiApres, ErreurAirPlay::delaiDepasse());
    }());
}

TEST_F(ConnexionTCPTest, laTransformationChiffreLesEnvoisEtRetientLesUnitesIncompletes) {
    Pair pair(io);
    std::string recuParLePair;
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        auto socket = co_await pair.accepte();
        co_await ecris(socket, inverse("abcdef"));
        co_await Auralin::dors(50ms);
        co_await ecris(socket, inverse("gh"));
        std::string tampon(4, '\0');
        co_await asio::async_read(socket, asio::buffer(tampon), asio::use_awaitable);
        recuParLePair = tampon;
        co_await Auralin::dors(1h);
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
        co_await Auralin::dors(20ms);
        // Bytes received before the switch are handed back and go first through the transform.
        const Octets nonLus = co_await connexion->recois(5s);
        EXPECT_EQ(nonLus.size(), 6u);
        // Passing them back puts them ahead of later bytes. Without them the stream would lose its
        // first 6 bytes and the units of 4 would be cut in the wrong places.
        co_await connexion->installe(std::make_unique<InversionParQuatre>(), nonLus);
        const auto premiereUnite = texte(co_await connexion->recois(5s));
        EXPECT_EQ(premiereUnite, "abcd");
        // "ef" waits for its unit within the same deadline, until "gh" completes it.
        const auto uniteCompletee = texte(co_await connexion->recois(2s));
        EXPECT_EQ(uniteCompletee, "efgh");
        co_await connexion->envoie(octets("wxyz"));
        while (recuParLePair.empty())
            co_await Auralin::dors(5ms);
        EXPECT_EQ(recuParLePair, inverse("wxyz"));

        // Unread bytes were accepted for the first transform but are refused when one is already
        // in place.
        const auto changement =
            co_await echecDe(connexion->installe(std::make_unique<InversionParQuatre>(), octets("xyz")));
        EXPECT_EQ(changement, ErreurAirPlay::etatInvalide("changement de chiffrement avec 3 octets non lus"));
        auto lecture = Auralin::lance(io.get_executor(), connexion->recois(std::nullopt));
        co_await Auralin::dors(10ms);
        // The pending read was started under the current transform, so a swap is refused until
        // that read has ended.
        const auto pendantLecture =
            co_await echecDe(connexion->installe(std::make_unique<InversionParQuatre>()));
        EXPECT_EQ(pendantLecture, ErreurAirPlay::etatInvalide("chiffrement installé pendant une lecture"));
        lecture.annule();
        // Waits for the cancelled read to finish; otherwise the next installation could still find
        // a reader.
        co_await echecDe(lecture.resultat());
        // With nothing unread, the transform may be replaced.
        const auto remplacement =
            co_await echecDe(connexion->installe(std::make_unique<InversionParQuatre>()));
        // echecDe gives nullopt when the call succeeds.
        EXPECT_EQ(remplacement, std::nullopt);
    }());
}

TEST_F(ConnexionTCPTest, fermerEnregistreLaPremiereFinSeulement) {
    struct Exemple {
        // The reason handed to ferme(), which may be absent.
        std::optional<ErreurAirPlay> apres;
        // What the waiting read, raisonFermeture() and later sends must all report.
        ErreurAirPlay attendue;
    };
    // A timeout is kept as given, while no reason or a cancellation is recorded as a lost
    // connection. A caller who never cancelled anything therefore does not see a cancellation.
    const std::vector<Exemple> cas{
        {ErreurAirPlay::delaiDepasse(), ErreurAirPlay::delaiDepasse()},
        {std::nullopt, ErreurAirPlay::connexionPerdue()},
        {ErreurAirPlay::annulee(), ErreurAirPlay::connexionPerdue()},
    };
    for (const auto& c : cas) {
        Pair pair(io);
        pair.accepteEtSeTait();
        temps.execute([&]() -> asio::awaitable<void> {
            auto connexion = co_await ConnexionTCP::ouvre("127.0.0.1", pair.port());
            // Started before the closing, to show that ferme() wakes a read that has no deadline.
            auto lecture = Auralin::lance(io.get_executor(), connexion->recois(std::nullopt));
            co_await Auralin::dors(10ms);
            co_await connexion->ferme(c.apres);
            // The second closing must change nothing. The last two rows prove it: they still
            // expect connexionPerdue although this call passes a timeout.
            co_await connexion->ferme(ErreurAirPlay::delaiDepasse());
            const auto lectureReveillee = co_await echecDe(lecture.resultat());
            EXPECT_EQ(lectureReveillee, c.attendue);
            const auto raison = co_await connexion->raisonFermeture();
            EXPECT_EQ(raison, c.attendue);
            const auto parLePair = co_await connexion->fermeeParLePair();
            EXPECT_FALSE(parLePair);
            const auto envoiApres = co_await echecDe(connexion->envoie(octets("x")));
            EXPECT_EQ(envoiApres, c.attendue);
        }());
    }
}

TEST(ConnexionTCPTraduction, chaqueErreurDuSystemeASonCas) {
    // The same errno can arrive under Asio's system category or the standard one, so ECONNREFUSED
    // is tried with both. ECANCELED from the system counts as a lost connection, not as a caller's
    // cancellation, and EACCES shows an error without a specific case falling back to the general
    // network one.
    const std::vector<std::pair<std::error_code, Cas>> cas{
        {std::error_code(ECONNREFUSED, asio::error::get_system_category()), Cas::connexionRefusee},
        {std::error_code(ECONNREFUSED, std::system_category()), Cas::connexionRefusee},
        {std::error_code(ETIMEDOUT, std::system_category()), Cas::delaiDepasse},
        {std::error_code(ECONNRESET, std::system_category()), Cas::connexionPerdue},
        {std::error_code(EPIPE, std::system_category()), Cas::connexionPerdue},
        {std::error_code(ECANCELED, std::system_category()), Cas::connexionPerdue},
        {std::error_code(EHOSTUNREACH, std::system_category()), Cas::introuvable},
        {std::error_code(ENETUNREACH, std::system_category()), Cas::introuvable},
        {std::error_code(EADDRNOTAVAIL, std::system_category()), Cas::introuvable},
        {asio::error::host_not_found, Cas::introuvable},
        {asio::error::eof, Cas::connexionPerdue},
        {std::error_code(EACCES, std::system_category()), Cas::reseau},
    };
    for (const auto& [erreur, attendu] : cas)
        EXPECT_EQ(ConnexionTCP::traduit(erreur).cas(), attendu) << erreur.message();
}

} // namespace
