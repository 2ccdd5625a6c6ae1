// The event channel against the AirPlay 2 test receiver, after a real pairing and session SETUP: the
// receiver sends its scripted requests over the event keys, one frame each, all in one frame, or cut across
// frames, and journals the bytes of every answer; it ends the channel itself, or the session does.

#include "EnceinteDeTest.hpp"

#include "airplay/Session/SessionCanalEvenements.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// Runs the event channel against a live test receiver in three scenarios: scripted requests under
// four ways of framing them, a flood of 500, and a close from our side. Each test builds a
// receiver, an io_context and a log capture, then runs one coroutine that sets up the session,
// connects to its event port, encrypts with the session's secret and starts the channel. Counters
// are copied out inside the coroutine, because the channel handle is local to it; afterwards they
// are compared with the captured log or the journal the receiver hands over when stopped.
const std::string nom = "Salon (127.0.0.1)";

// The requests the receiver sends, as its script file.
class Script {
public:
    explicit Script(const std::string& json) {
        // mkstemp overwrites the six X in place with a unique suffix and creates the file, so the
        // path has to be a writable array. Its descriptor is not needed, since the text is written
        // by reopening the path.
        const int fd = mkstemp(chemin_);
        ::close(fd);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file; a receiver started afterwards finds the complete script.
        std::ofstream(chemin_) << json;
    }
    ~Script() { ::unlink(chemin_); }
    std::string chemin() const { return chemin_; }

private:
    char chemin_[32] = "/tmp/auralin-script-XXXXXX";
};

// Waits, a few milliseconds at a time, until `condition` holds or about ten seconds have passed.
asio::awaitable<bool> attends(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i)
        co_await Auralin::dorsSansInterruption(10ms);
    // Tests once more, so a condition that became true during the last sleep still counts.
    co_return condition();
}

// A session with the receiver, then its event channel, encrypted and started.
asio::awaitable<std::shared_ptr<SessionCanalEvenements>> ouvreCanal(asio::io_context& io, std::uint16_t port) {
    auto session = co_await Essais::etablisSession(port);
    auto connexion =
        co_await SessionCanalEvenements::connecte("127.0.0.1", session.portEvenements.value_or(0), 5s);
    auto canal = co_await SessionCanalEvenements::chiffre(connexion, *session.secret, nom);
    canal->demarre(io.get_executor());
    co_return canal;
}

// Turns the journal's hexadecimal back into raw characters: "525453" gives "RTS". Text that
// octetsDepuisHex rejects gives an empty string, which then fails the comparison with the expected
// answer.
std::string texte(const std::string& hex) {
    const auto octets = octetsDepuisHex(hex).value_or(Octets{});
    return std::string(octets.begin(), octets.end());
}

TEST(SessionCanalEvenementsIntegration, ChaqueRequeteRecoitSaReponseQuelQueSoitLeDecoupage) {
    const Script script(R"([
        {"methode": "POST", "url": "/command", "cseq": "5", "type": "updateInfo"},
        {"methode": "GET", "url": "/ping"},
        {"cseq": "7", "type": "mise-a-jour"},
        {"cseq": "8", "corps_hex": "00ff00ff"}
    ])");
    // The second answer has no CSeq line because the second request carries none; the others echo
    // their own number.
    const std::vector<std::string> reponses{
        "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq: 5\r\nContent-Length: 0\r\n\r\n",
        "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nContent-Length: 0\r\n\r\n",
        "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq: 7\r\nContent-Length: 0\r\n\r\n",
        "RTSP/1.0 200 OK\r\nServer: Auralin/1\r\nAudio-Latency: 0\r\nCSeq: 8\r\nContent-Length: 0\r\n\r\n"};
    const std::vector<std::vector<std::string>> decoupages{
        {},
        {"--evenements-ensemble"},
        {"--evenements-trame", "7"},
        {"--evenements-ensemble", "--evenements-trame", "50"}};
    for (const auto& decoupage : decoupages) {
        // back() is undefined on an empty vector, so the default framing needs its own label.
        SCOPED_TRACE(decoupage.empty() ? "une trame par requête" : decoupage.back());
        std::vector<std::string> options{"--evenements-requetes", script.chemin(), "--evenements-fermeture"};
        options.insert(options.end(), decoupage.begin(), decoupage.end());
        RecepteurAirPlay2 recepteur(options);
        asio::io_context io;
        SessionCompteursEvenements compteurs;
        AuralinTests::CaptureJournal journal;
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
            auto session = co_await Essais::etablisSession(recepteur.port());
            EXPECT_TRUE(session.portEvenements);
            auto connexion = co_await SessionCanalEvenements::connecte(
                "127.0.0.1", session.portEvenements.value_or(0), 5s);
            auto canal = co_await SessionCanalEvenements::chiffre(connexion, *session.secret, nom);
            canal->demarre(io.get_executor());
            // The repeated start must change nothing: the checks below still expect four requests
            // counted and four answers, in order.
            canal->demarre(io.get_executor());
            // EXPECT rather than ASSERT, because gtest's fatal assertions contain a plain return,
            // which a coroutine cannot hold.
            EXPECT_TRUE(co_await attends([&] { return canal->compteurs().fermeParEnceinte; }));
            compteurs = canal->compteurs();
            co_await canal->ferme();
        }());
        const auto log = journal.texte();

        std::vector<std::string> recues;
        // An answer's bytes follow the last space of its line. The prefix itself ends with a
        // space, so rfind always finds one.
        for (const auto& ligne : recepteur.arrete())
            if (ligne.starts_with("evenements reponse "))
                recues.push_back(texte(ligne.substr(ligne.rfind(' ') + 1)));
        EXPECT_EQ(recues, reponses);

        EXPECT_EQ(compteurs.requetes, 4);
        // The last two requests share a key: "mise-a-jour" is not accepted as a nature and the raw
        // bytes hold no type, so both fall back to method and URL. The total stays 1 + 1 + 2 = 4.
        EXPECT_EQ(compteurs.parNature, (std::map<std::string, std::int64_t>{
                                           {"updateInfo", 1}, {"GET /ping", 1}, {"POST /command", 2}}));
        EXPECT_EQ(compteurs.sansReponse, 0);
        EXPECT_TRUE(compteurs.fermeParEnceinte);
        EXPECT_NE(log.find("[evenements] " + nom +
                           " : requête n°1 de l'enceinte : POST /command (updateInfo), corps de "),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("[evenements] " + nom + " : canal fermé par l'enceinte ("), std::string::npos);
    }
}

// A speaker that floods the channel: every request is answered, the log gets at most a line a second.
TEST(SessionCanalEvenementsIntegration, UnDelugeDeRequetesEstServiSansRemplirLeJournal) {
    constexpr int nombre = 500;
    std::string json = "[";
    for (int i = 0; i < nombre; ++i)
        json += std::string(i == 0 ? "" : ",") + R"({"methode": "GET", "url": "/ping"})";
    const Script script(json + "]");
    RecepteurAirPlay2 recepteur({"--evenements-requetes", script.chemin(), "--evenements-fermeture"});
    asio::io_context io;
    SessionCompteursEvenements compteurs;
    AuralinTests::CaptureJournal journal;
    const auto debut = Auralin::HorlogeContinue::now();
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto canal = co_await ouvreCanal(io, recepteur.port());
        EXPECT_TRUE(co_await attends([&] { return canal->compteurs().fermeParEnceinte; }));
        compteurs = canal->compteurs();
        co_await canal->ferme();
    }());
    // Truncated to whole seconds, hence the + 1 in the bound below: a run of 2.9 s gives 2 and
    // allows three lines, at about 0, 1 and 2 s. The clock starts before the session is set up, so
    // the span covers every logged request.
    const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(Auralin::HorlogeContinue::now() - debut);
    const auto log = journal.texte();
    std::size_t reponses = 0;
    for (const auto& ligne : recepteur.arrete())
        if (ligne.starts_with("evenements reponse ")) ++reponses;
    EXPECT_EQ(reponses, static_cast<std::size_t>(nombre));
    EXPECT_EQ(compteurs.requetes, nombre);
    std::size_t lignes = 0;
    for (auto p = log.find(" de l'enceinte : GET /ping"); p != std::string::npos;
         p = log.find(" de l'enceinte : GET /ping", p + 1))
        ++lignes;
    // Without this lower bound, a log that mentioned no request at all would satisfy the limit.
    EXPECT_GE(lignes, 1u);
    EXPECT_LE(lignes, static_cast<std::size_t>(secondes.count()) + 1) << log;
    // The trailing newline requires the first request's line to end right after the body size.
    EXPECT_NE(log.find("requête n°1 de l'enceinte : GET /ping, corps de 0 octets\n"), std::string::npos) << log;
}

TEST(SessionCanalEvenementsIntegration, FermeParLaSessionRienNEstCompte) {
    RecepteurAirPlay2 recepteur;
    asio::io_context io;
    SessionCompteursEvenements compteurs;
    AuralinTests::CaptureJournal journal;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto canal = co_await ouvreCanal(io, recepteur.port());
        co_await canal->ferme();
        // Gives the cancelled reader its turn to end.
        co_await Auralin::dorsSansInterruption(50ms);
        // Read after the pause, so that a reader mistaking its own cancellation for a close by the
        // speaker would already have recorded it.
        compteurs = canal->compteurs();
    }());
    EXPECT_FALSE(compteurs.fermeParEnceinte);
    EXPECT_EQ(compteurs.requetes, 0);
    EXPECT_EQ(journal.texte().find("canal fermé"), std::string::npos);
    const auto evenements = recepteur.arrete();
    // The receiver must have seen the close from its side too; the whole journal line has to
    // match, not just a prefix.
    EXPECT_NE(std::find(evenements.begin(), evenements.end(), "evenements fermee par l'emetteur"),
              evenements.end());
}

} // namespace
