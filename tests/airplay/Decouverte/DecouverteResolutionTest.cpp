/*
 * Runs DecouverteResolution::litInfo over real loopback TCP and checks what each outcome becomes:
 * parsed information, an error held as a value, a refused connection or a cancelled reading. The
 * fixture's io_context carries both the fake device's coroutine and the reading, so neither
 * advances until lis or execute runs the loop. Tests therefore build the device first, run the
 * reading, and only then look at the request the device kept or at the captured journal.
 */
#include "airplay/Decouverte/DecouverteResolution.hpp"

#include "airplay/Commun/Journal.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using asio::ip::tcp;

namespace {

// Errors come back as the first element of a tuple instead of being thrown, so the device's
// detached coroutine can simply end when the reader goes away.
constexpr auto surAsio = asio::experimental::as_tuple(asio::use_awaitable);

// A device on 127.0.0.1 that answers one request with `reponse` (status line, headers, then `corps`),
// echoing the request's CSeq, and keeps the request it read.
class Appareil {
public:
    // Port 0 lets the system choose a free port. The acceptor is listening once constructed, so
    // adresse() is valid before the loop has run.
    Appareil(asio::io_context& io, std::string statut, std::string corps)
        : accepteur_(io, {asio::ip::address_v4::loopback(), 0}) {
        asio::co_spawn(io, sert(std::move(statut), std::move(corps)), asio::detached);
    }
    AdresseEnceinte adresse() const { return {"127.0.0.1", accepteur_.local_endpoint().port()}; }
    std::string requete;

private:
    // The status and body are taken by value: they live in the coroutine's frame, since the
    // constructor's own strings are gone by the time the loop starts it.
    asio::awaitable<void> sert(std::string statut, std::string corps) {
        auto [erreur, socket] = co_await accepteur_.async_accept(surAsio);
        if (erreur) co_return;
        auto [erreurLecture, n] = co_await asio::async_read_until(socket, asio::dynamic_buffer(requete), "\r\n\r\n", surAsio);
        if (erreurLecture) co_return;
        const auto debutCSeq = requete.find("CSeq: ");
        // "CSeq: " is 6 characters long. With "CSeq: 0\r\n" found at p, the line ends at p + 7, so
        // the length is p + 7 - p - 6 = 1 and the value is "0".
        const auto cseq = requete.substr(debutCSeq + 6, requete.find("\r\n", debutCSeq) - debutCSeq - 6);
        const auto reponse = "RTSP/1.0 " + statut + "\r\nCSeq: " + cseq + "\r\nContent-Length: " +
                             std::to_string(corps.size()) + "\r\n\r\n" + corps;
        co_await asio::async_write(socket, asio::buffer(reponse), surAsio);
        // Without this last read the coroutine would end and close the socket right after the
        // reply. Kept open, the connection leaves Content-Length as the only sign that the body is
        // complete, even when it is 0.
        std::array<char, 16> reste{};
        co_await socket.async_read_some(asio::buffer(reste), surAsio); // until the reader closes
    }

    tcp::acceptor accepteur_;
};

// A file that cannot be opened gives an empty string, not an error. ReponseLue would then serve an
// empty body and stop at its first assertion, so AURALIN_RACINE, or else the current directory,
// must be the root of the tree.
std::string fichier(const std::string& nom) {
    const char* racine = std::getenv("AURALIN_RACINE");
    std::ifstream entree(std::string(racine ? racine : ".") + "/tests/airplay/Decouverte/donnees/" + nom, std::ios::binary);
    return {std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
}

// Blocks until the reading is over. The closure captures by reference and is a temporary, which
// holds because it lives until execute returns; the final dereference likewise relies on the
// coroutine having finished.
DecouverteLecture lis(asio::io_context& io, AdresseEnceinte adresse) {
    std::optional<DecouverteLecture> lecture;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        // Named: gcc 12 destroys a temporary of a co_await expression twice.
        std::string nom = "Salon\nfaux";
        lecture = co_await DecouverteResolution::litInfo(adresse, nom, 3s);
    }());
    return *lecture;
}

// The journal level is set globally, so the destructor puts it back to normal for the tests that
// follow. The loop is a member, so it outlives the devices and acceptors declared in a test's
// body.
class NiveauDetaille : public testing::Test {
protected:
    NiveauDetaille() { Journal::regleNiveau(NiveauJournal::detaille); }
    ~NiveauDetaille() override { Journal::regleNiveau(NiveauJournal::normal); }
    asio::io_context io;
};

using LitInfo = NiveauDetaille;

TEST_F(LitInfo, ReponseLue) {
    const auto plist = fichier("info-complet.bplist");
    Appareil appareil(io, "200 OK", plist);
    const auto lecture = lis(io, appareil.adresse());
    ASSERT_NE(lecture.info(), nullptr);
    EXPECT_EQ(lecture.info()->nom, "Salon");
    EXPECT_EQ(lecture.info()->tailleCorps, static_cast<std::int64_t>(plist.size()));
    EXPECT_TRUE(appareil.requete.starts_with("GET /info RTSP/1.0\r\n")) << appareil.requete;
    EXPECT_NE(appareil.requete.find("CSeq: 0\r\n"), std::string::npos);
    EXPECT_NE(appareil.requete.find("User-Agent: AirPlay/550.10\r\n"), std::string::npos);
}

TEST_F(LitInfo, EchecsCommeValeurs) {
    // A refused status decides the error even with an empty body, whereas a 200 whose body cannot
    // be read as a plist is messageIllisible.
    const struct {
        const char* cas;
        std::string statut, corps;
        ErreurAirPlay::Cas erreur;
    } cas[] = {
        {"403", "403 Forbidden", "", ErreurAirPlay::Cas::accesRefuse},
        {"401", "401 Unauthorized", "", ErreurAirPlay::Cas::motDePasseRequis},
        {"corps vide", "200 OK", "", ErreurAirPlay::Cas::messageIllisible},
        {"pas une plist", "200 OK", "<html>bonjour</html>", ErreurAirPlay::Cas::messageIllisible},
    };
    for (const auto& [nom, statut, corps, erreur] : cas) {
        AuralinTests::CaptureJournal journal;
        Appareil appareil(io, statut, corps);
        const auto lecture = lis(io, appareil.adresse());
        // The device accepted the connection but gave nothing usable, unlike the estInjoignable of
        // ConnexionRefusee, where no connection was made.
        EXPECT_TRUE(lecture.estMuette()) << nom;
        ASSERT_NE(lecture.erreur(), nullptr) << nom;
        EXPECT_EQ(lecture.erreur()->cas(), erreur) << nom;
        // The name from the network is escaped: one record stays one line.
        EXPECT_NE(journal.texte().find("[decouverte] « Salon\\nfaux » (127.0.0.1) : GET /info sans réponse "
                                       "utilisable : " +
                                       lecture.erreur()->description() + "\n"),
                  std::string::npos)
            << nom;
    }
}

TEST_F(LitInfo, ConnexionRefusee) {
    AdresseEnceinte fermee;
    {
        // Binding and then releasing a port chosen by the system gives an address where nothing
        // listens any more.
        tcp::acceptor libre(io, {asio::ip::address_v4::loopback(), 0});
        fermee = {"127.0.0.1", libre.local_endpoint().port()};
    }
    const auto lecture = lis(io, fermee);
    EXPECT_TRUE(lecture.estInjoignable());
    EXPECT_EQ(lecture.erreur()->cas(), ErreurAirPlay::Cas::connexionRefusee);
}

TEST_F(LitInfo, AbandonJournalise) {
    AuralinTests::CaptureJournal journal;
    Appareil appareil(io, "200 OK", "");
    std::optional<DecouverteLecture> lecture;
    auto tache = Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        std::string nom = "Salon";
        auto adresse = appareil.adresse();
        lecture = co_await DecouverteResolution::litInfo(adresse, nom, 3s);
    });
    // Cancelled before execute runs the loop. The reading must still return a value, annulee,
    // rather than let the cancellation escape as an exception, and the journal tells it apart from
    // an unusable answer.
    tache.annule();
    // Waiting for the task's end also keeps the coroutine from outliving the locals it captured by
    // reference.
    AuralinTests::execute(io, tache.resultat());
    ASSERT_TRUE(lecture.has_value());
    ASSERT_NE(lecture->erreur(), nullptr);
    EXPECT_EQ(lecture->erreur()->cas(), ErreurAirPlay::Cas::annulee);
    EXPECT_NE(journal.texte().find("« Salon » (127.0.0.1) : GET /info abandonné\n"), std::string::npos);
}

} // namespace
