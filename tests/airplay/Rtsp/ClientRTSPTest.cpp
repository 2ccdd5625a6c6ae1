/*
 * Exercises the RTSP client against a scripted speaker on a real loopback socket, with timers run
 * on virtual time. Each exchange test starts an EnceinteScriptee, connects to its port, sends
 * requests from a coroutine, then checks both the client's results and the raw bytes the speaker
 * kept. Together they fix the numbering and order of headers, the fate of the connection after a
 * failure, the one-exchange-at-a-time rule, and the handover of leftover bytes to a stream
 * transformation. The last test covers the textual summaries, which need no connection.
 */
#include "airplay/Rtsp/ClientRTSP.hpp"

#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Rtsp/ResumeRTSP.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using asio::ip::tcp;
using AuralinTests::echecDe;

namespace {

// Asio errors come back as the first element of a tuple instead of being thrown, so the speaker
// can end quietly when the client closes.
constexpr auto surAsio = asio::experimental::as_tuple(asio::use_awaitable);

// The pieces of one answer, sent with a pause between them; none: the speaker stays silent.
using Reponse = std::vector<std::string>;

// "RTSP/1.0 <statut> <raison>" echoing the request's CSeq.
Reponse repond(const RequeteRTSP& requete, int statut = 200, std::string raison = "OK") {
    std::string texte = "RTSP/1.0 " + std::to_string(statut) + " " + raison + "\r\n";
    // A request without CSeq gets an answer without one.
    if (const auto cseq = requete.entetes["CSeq"]) texte += "CSeq: " + *cseq + "\r\n";
    return {texte + "\r\n"};
}

// A speaker played by the test on 127.0.0.1: it takes one connection, reads each request whole, lets
// `pause` pass, then sends what its script answers. It keeps the bytes of each request as they came, and
// notes when a request arrived before the previous one was answered.
class EnceinteScriptee {
public:
    using Script = std::function<Reponse(const RequeteRTSP&)>;

    // Port 0 lets the system pick a free port, which port() then reports, so tests never compete
    // for a fixed one.
    EnceinteScriptee(asio::io_context& io, Script script, Auralin::Duree pause = 0ms)
        : accepteur_(io, {asio::ip::address_v4::loopback(), 0}), script_(std::move(script)), pause_(pause) {
        // The coroutine works on this object's members: the speaker must stay alive and in place
        // while the context runs.
        asio::co_spawn(io, sert(), asio::detached);
    }

    std::uint16_t port() const { return accepteur_.local_endpoint().port(); }

    std::vector<std::string> requetes;
    // Meaningful mostly with a non-zero pause, which leaves an early request the time to arrive.
    bool chevauchement = false;

private:
    // Serves the single connection until a read fails, which includes the client closing it.
    // Requests are handled strictly one after the other: record, pause, check for early bytes, run
    // the script, send.
    asio::awaitable<void> sert() {
        auto [erreurAccepte, socket] = co_await accepteur_.async_accept(surAsio);
        if (erreurAccepte) co_return;
        // Each piece leaves when written, not once the previous one is acknowledged.
        socket.set_option(tcp::no_delay(true));
        // Keeps partial requests between reads, so a request may arrive in several pieces.
        LecteurMessagesRTSP lecteur;
        // Everything received since the connection opened; it is never trimmed, so decoupe stays a
        // valid offset into it.
        std::string brut;
        std::size_t decoupe = 0;
        std::array<char, 4096> tampon{};
        for (;;) {
            const auto [erreur, n] = co_await socket.async_read_some(asio::buffer(tampon), surAsio);
            if (erreur) co_return;
            brut.append(tampon.data(), n);
            lecteur.ajoute(Octets(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(n)));
            // One read may complete several requests, or none.
            while (const auto requete = lecteur.requeteSuivante()) {
                // What the reader has not consumed yet belongs to later requests, so the total
                // minus that is where this one ends. A first request of 59 bytes with nothing
                // pending gives fin = 59; a second of 60 bytes is then cut from 59 to 119.
                const auto fin = brut.size() - lecteur.octetsEnAttente();
                requetes.push_back(brut.substr(decoupe, fin - decoupe));
                decoupe = fin;
                Auralin::Minuterie minuterie(socket.get_executor(), pause_);
                co_await minuterie.async_wait(surAsio);
                // The answer has not left yet: bytes already waiting, in the reader or in the
                // socket, mean the client did not wait for it.
                if (lecteur.octetsEnAttente() > 0 || socket.available() > 0) chevauchement = true;
                // The script runs after the pause. An empty result sends nothing, and the loop
                // goes back to reading.
                const auto morceaux = script_(*requete);
                for (std::size_t i = 0; i < morceaux.size(); ++i) {
                    if (i > 0) {
                        // The gap makes the client see the pieces in separate reads.
                        Auralin::Minuterie entre(socket.get_executor(), 20ms);
                        co_await entre.async_wait(surAsio);
                    }
                    // asio::buffer does not copy: morceaux has to live in the coroutine until the
                    // write is done.
                    co_await asio::async_write(socket, asio::buffer(morceaux[i]), surAsio);
                }
            }
        }
    }

    tcp::acceptor accepteur_;
    Script script_;
    Auralin::Duree pause_;
};

// GCC 12 may destroy twice a temporary of a full expression that holds a co_await: results are named
// before they are checked.

TEST(ClientRTSP, NumeroteEtOrdonneLesEntetes) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    EnceinteScriptee enceinte(io, [](const RequeteRTSP& r) {
        // GET /info is answered without CSeq: accepted as its answer.
        return r.methode == "GET" ? Reponse{"RTSP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"} : repond(r);
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        const auto options = co_await client->envoie(RequeteRTSP("OPTIONS", "*"));
        EXPECT_EQ(options.cseq(), 0);
        // The final false turns the client's numbering off: the caller's 77 goes out as given and
        // uses up no number, so the SETUP that follows gets 1.
        RequeteRTSP requeteInfo("GET", "/info", "RTSP/1.0", {{"CSeq", "77"}}, {}, false);
        const auto info = co_await client->envoie(requeteInfo);
        EXPECT_EQ(info.corps, (Octets{'o', 'k'}));
        // Applies to later requests only; the two already sent do not carry it.
        co_await client->regleEnteteParDefaut("X-Apple-Session", "s1");
        // With numbering on, the caller's own cseq is replaced, whatever its case, while its
        // User-Agent takes the place of the default one. Content-Length is added from the two-byte
        // body.
        RequeteRTSP setup("SETUP", "rtsp://h/1", "RTSP/1.0",
                          {{"cseq", "99"}, {"User-Agent", "Moi"}, {"Content-Type", "t"}}, {'a', 'b'});
        co_await client->envoie(setup);
        co_await client->envoie(RequeteRTSP("RECORD", "rtsp://h/1"));
        co_await client->ferme();
    }());
    // Compared byte for byte, because the order of the headers is part of what is checked.
    EXPECT_EQ(enceinte.requetes,
              (std::vector<std::string>{
                  "OPTIONS * RTSP/1.0\r\nCSeq: 0\r\nUser-Agent: AirPlay/550.10\r\n\r\n",
                  "GET /info RTSP/1.0\r\nUser-Agent: AirPlay/550.10\r\nCSeq: 77\r\n\r\n",
                  "SETUP rtsp://h/1 RTSP/1.0\r\nCSeq: 1\r\nX-Apple-Session: s1\r\nUser-Agent: Moi\r\n"
                  "Content-Type: t\r\nContent-Length: 2\r\n\r\nab",
                  "RECORD rtsp://h/1 RTSP/1.0\r\nCSeq: 2\r\nUser-Agent: AirPlay/550.10\r\nX-Apple-Session: "
                  "s1\r\n\r\n",
              }));
}

TEST(ClientRTSP, StatutsDEchec) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    EnceinteScriptee enceinte(io, [](const RequeteRTSP& r) {
        if (r.methode == "SETUP") return repond(r, 453, "Not Enough Bandwidth");
        // An answer in two reads is put together.
        const auto texte = repond(r)[0];
        // Twelve characters cover "RTSP/1.0 200", so the cut falls inside the status line.
        return Reponse{texte.substr(0, 12), texte.substr(12)};
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        // By default a failure status becomes an error, here 453 as occupee().
        const auto refus = co_await echecDe(client->envoie(RequeteRTSP("SETUP", "*")));
        EXPECT_EQ(refus, ErreurAirPlay::occupee());
        // With true as last argument, the same status comes back as an ordinary answer.
        const auto accepte = co_await client->envoie(RequeteRTSP("SETUP", "*"), 1s, true);
        EXPECT_EQ(accepte.statut, 453);
        // The connection stayed open.
        const auto suivante = co_await client->envoie(RequeteRTSP("OPTIONS", "*"));
        // The two refused SETUP took 0 and 1: a failure status still uses up its number.
        EXPECT_EQ(suivante.cseq(), 2);
        // A deadline beyond the clock's range never passes, and computing it must not overflow.
        const auto sansFin = co_await client->envoie(RequeteRTSP("OPTIONS", "*"), Auralin::Duree::max());
        EXPECT_EQ(sansFin.cseq(), 3);
        co_await client->ferme();
    }());
}

TEST(ClientRTSP, UnEchecDEchangeFermeLaConnexion) {
    struct Cas {
        const char* nom;
        EnceinteScriptee::Script script;
        ErreurAirPlay erreur;
        ErreurAirPlay fin; // recorded end, reported at once by the next exchange
    };
    // After a timeout the recorded end is the timeout itself. After an unusable answer, the failed
    // exchange reports the precise reason, but the connection's recorded end is connexionPerdue().
    const std::vector<Cas> cas{
        {"silence", [](const RequeteRTSP&) { return Reponse{}; }, ErreurAirPlay::delaiDepasse(),
         ErreurAirPlay::delaiDepasse()},
        {"mauvais CSeq", [](const RequeteRTSP&) { return Reponse{"RTSP/1.0 200 OK\r\nCSeq: 4\r\n\r\n"}; },
         ErreurAirPlay::messageIllisible("réponse au CSeq 4, 0 attendu"), ErreurAirPlay::connexionPerdue()},
        {"réponse illisible",
         [](const RequeteRTSP&) { return Reponse{"RTSP/1.0 200 OK\r\nsans deux-points\r\n\r\n"}; },
         ErreurAirPlay::messageIllisible("en-tête sans deux-points"), ErreurAirPlay::connexionPerdue()},
        // Refused from its head, before any of the body is waited for or held.
        {"corps annoncé au-delà de la borne",
         [](const RequeteRTSP&) { return Reponse{"RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 65537\r\n\r\n"}; },
         ErreurAirPlay::messageIllisible("corps de 65537 octets annoncé, au plus 65536 attendus"),
         ErreurAirPlay::connexionPerdue()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        AuralinTests::TempsVirtuel temps;
        auto& io = temps.contexte();
        EnceinteScriptee enceinte(io, c.script);
        temps.execute([&]() -> asio::awaitable<void> {
            auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
            const auto debut = Auralin::HorlogeContinue::now();
            const auto erreur = co_await echecDe(client->envoie(RequeteRTSP("OPTIONS", "*"), 300ms));
            EXPECT_EQ(erreur, c.erreur);
            if (c.erreur == ErreurAirPlay::delaiDepasse()) {
                // Strict equality is possible because the clock is virtual; on a real one the wait
                // would overshoot.
                EXPECT_EQ(Auralin::HorlogeContinue::now() - debut, 300ms);
            }
            const auto fin = co_await client->connexion()->raisonFermeture();
            EXPECT_EQ(fin, c.fin);
            // This exchange must fail with the recorded end, without waiting for a deadline of its
            // own.
            const auto ensuite = co_await echecDe(client->envoie(RequeteRTSP("OPTIONS", "*")));
            EXPECT_EQ(ensuite, c.fin);
        }());
        // The second request never reached the speaker.
        EXPECT_EQ(enceinte.requetes.size(), 1u);
    }
}

// Device information is the largest answer a receiver sends: its request allows more than the others.
TEST(ClientRTSP, LaBorneDuCorpsVientDeLaRequete) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    // Between the two limits: over the 65536 bytes an ordinary request accepts, within what
    // RequeteRTSP::info() allows.
    const std::string corps(100'000, 'x');
    EnceinteScriptee enceinte(io, [&corps](const RequeteRTSP& r) {
        return Reponse{"RTSP/1.0 200 OK\r\nCSeq: " + r.entetes["CSeq"].value_or("") +
                       "\r\nContent-Length: 100000\r\n\r\n" + corps};
    });
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        const auto info = co_await client->envoie(RequeteRTSP::info());
        EXPECT_EQ(info.corps.size(), 100'000u);
        // Same answer, other request: only the limit carried by the request changes the outcome.
        const auto refus = co_await echecDe(client->envoie(RequeteRTSP("SETUP", "*")));
        EXPECT_EQ(refus, ErreurAirPlay::messageIllisible("corps de 100000 octets annoncé, au plus 65536 attendus"));
    }());
}

TEST(ClientRTSP, UnEchangeALaFoisDansLOrdreDesAppels) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    // The 50 ms before each answer give a client that does not wait its turn the time to be caught
    // by chevauchement.
    EnceinteScriptee enceinte(
        io, [](const RequeteRTSP& r) { return repond(r); }, 50ms);
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        // All three are launched before any result is awaited, so they really compete for the
        // connection.
        std::vector<Auralin::Tache<ReponseRTSP>> taches;
        for (const char* methode : {"A", "B", "C"})
            taches.push_back(Auralin::lance(io.get_executor(), client->envoie(RequeteRTSP(methode, "*"))));
        for (std::int64_t i = 0; i < 3; ++i) {
            // The number follows the order of the calls: A gets 0, B gets 1, C gets 2.
            const auto reponse = co_await taches[i].resultat();
            EXPECT_EQ(reponse.cseq(), i);
        }
        co_await client->ferme();
    }());
    EXPECT_FALSE(enceinte.chevauchement);
    ASSERT_EQ(enceinte.requetes.size(), 3u);
    // For i = 1 the request must start with "B * RTSP/1.0" and carry CSeq 1.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(enceinte.requetes[i].starts_with(std::string(1, static_cast<char>('A' + i)) +
                                                     " * RTSP/1.0\r\nCSeq: " + std::to_string(i)));
}

TEST(ClientRTSP, UnAppelAnnuleEnAttenteDuTourEstSaute) {
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    EnceinteScriptee enceinte(
        io, [](const RequeteRTSP& r) { return repond(r); }, 200ms);
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        auto a = Auralin::lance(io.get_executor(), client->envoie(RequeteRTSP("A", "*")));
        auto b = Auralin::lance(io.get_executor(), client->envoie(RequeteRTSP("B", "*")));
        auto c = Auralin::lance(io.get_executor(), client->envoie(RequeteRTSP("C", "*")));
        // At 50 ms the speaker is still holding back A's answer, due after 200 ms, so B and C are
        // both queued when B is cancelled.
        co_await Auralin::dors(50ms);
        b.annule();
        const auto annulee = co_await echecDe(b.resultat());
        EXPECT_EQ(annulee, ErreurAirPlay::annulee());
        // Cancelling a waiting call leaves the exchange in progress and the connection untouched.
        const auto premiere = co_await a.resultat();
        EXPECT_EQ(premiere.cseq(), 0);
        // B never took a number: C has the next one.
        const auto derniere = co_await c.resultat();
        EXPECT_EQ(derniere.cseq(), 1);
        co_await client->ferme();
    }());
    // B was dropped before anything of it was written.
    ASSERT_EQ(enceinte.requetes.size(), 2u);
    EXPECT_TRUE(enceinte.requetes[1].starts_with("C * RTSP/1.0\r\nCSeq: 1\r\n"));
}

// Passes bytes through unchanged, counting what it was given to read.
struct TransformationTemoin final : TransformationFlux {
    // Shared, because the client takes ownership of the transformation while the test still needs
    // to read the count.
    std::shared_ptr<std::size_t> dechiffres = std::make_shared<std::size_t>(0);
    Octets chiffre(OctetsVue clair) override { return Octets(clair.begin(), clair.end()); }
    Octets dechiffre(OctetsVue recu) override {
        *dechiffres += recu.size();
        return Octets(recu.begin(), recu.end());
    }
};

TEST(ClientRTSP, InstalleConfieLesOctetsDejaRecus) {
    const std::string suite(37, 'x');
    AuralinTests::TempsVirtuel temps;
    auto& io = temps.contexte();
    // The 37 extra bytes leave in the same write as the answer. They belong to no message: without
    // Content-Length, the answer has no body.
    EnceinteScriptee enceinte(io, [&](const RequeteRTSP& r) { return Reponse{repond(r)[0] + suite}; });
    temps.execute([&]() -> asio::awaitable<void> {
        auto client = co_await ClientRTSP::connecte("127.0.0.1", enceinte.port());
        co_await client->envoie(RequeteRTSP("POST", "/pair-setup"));
        auto transformation = std::make_unique<TransformationTemoin>();
        // Copied before the move below, after which the test's pointer is empty.
        const auto dechiffres = transformation->dechiffres;
        co_await client->installe(std::move(transformation));
        // The bytes read too early must come out here, in order and through dechiffre, rather than
        // be lost with the answer's buffer.
        const auto recus = co_await client->connexion()->recois(1s);
        EXPECT_EQ(recus, Octets(suite.begin(), suite.end()));
        // Exactly 37: each leftover byte went through the transformation once, and the answer
        // before it did not.
        EXPECT_EQ(*dechiffres, 37u);
        co_await client->ferme();
    }());
}

TEST(ResumeRTSP, MasqueLesEntetesSensibles) {
    // Sensitive names are matched without regard to case but printed as written. Lengths count
    // characters, not bytes: "é1" is three bytes in UTF-8 and shows as 2.
    const EntetesRTSP entetes{{"CSeq", "1"},
                              {"Authorization", "Digest abc"},
                              {"apple-CHALLENGE", "é1"},
                              {"Content-Type", "text/parameters"}};
    EXPECT_EQ(ResumeRTSP::entetes(entetes),
              "[CSeq=1, Authorization=<10 caractères masqués>, "
              "apple-CHALLENGE=<2 caractères masqués>, Content-Type=text/parameters]");
    EXPECT_EQ(ResumeRTSP::entetes({}), "[]");
    // An empty body gives an empty text, with no "0 octets".
    EXPECT_EQ(ResumeRTSP::corps(Octets{}, entetes), "");
    // The body appears by its size only, and the trailing space is part of the expected text.
    EXPECT_EQ(ResumeRTSP::reponse(ReponseRTSP(200, "OK", "RTSP/1.0", {{"WWW-Authenticate", "x"}}, {1, 2})),
              "RTSP/1.0 200 OK [WWW-Authenticate=<1 caractères masqués>] corps 2 octets ");
}

} // namespace
