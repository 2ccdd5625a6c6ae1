/*
 * Follows a RaopSession on virtual time through calls refused before any opening, a refused
 * connection, and a full opening whose speaker later drops the link. Each test runs one coroutine
 * under temps.execute and compares the states given by etat() or etats(), and the steps logged in
 * bilan(), with exact values. A session serves one opening only, so each test builds its own. As
 * sleeping moves a virtual clock, instants such as a 10 s keep-alive are checked with equality and
 * not with a tolerance.
 */
#include "airplay/Raop/RaopSession.hpp"

#include "fondation/Sommeil.hpp"
#include "tests/airplay/Raop/EnceinteFactice.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// A session on virtual time towards a loopback port where nobody listens.
struct SessionSansEnceinte {
    // Declared first because the default initialisers run in declaration order and those below
    // take its executor; it is also destroyed last, after the session and the sockets that use it.
    AuralinTests::TempsVirtuel temps;
    std::shared_ptr<const HorlogeCommune> horloge = std::make_shared<HorlogeCommune>();
    std::shared_ptr<HorlogeServeurTemps> serveur =
        HorlogeServeurTemps::cree(temps.executeur(), std::make_shared<SocketUDP>(temps.executeur()), horloge);
    std::shared_ptr<RaopSession> session =
        RaopSession::cree(temps.executeur(), RaopCible{"salon", "127.0.0.1", portLibre()}, horloge, serveur);

    // A port that was free a moment ago: connecting to it is refused.
    std::uint16_t portLibre() {
        // Port 0 lets the system choose a port. The acceptor closes when the function returns,
        // which leaves a port number with no listener behind it.
        asio::ip::tcp::acceptor accepteur(temps.contexte(), {asio::ip::make_address("127.0.0.1"), 0});
        return accepteur.local_endpoint().port();
    }
};

TEST(RaopSession, AppelsRefusesSansRienChanger) {
    SessionSansEnceinte s;
    // Subscribed while the session is still idle: the first prochain() gives the current state,
    // fermee, without waiting for a change.
    auto etats = s.session->etats();
    s.temps.execute([&]() -> asio::awaitable<void> {
        auto premier = co_await etats.prochain();
        EXPECT_EQ(premier, RaopEtat::fermee());

        // Cutting a connection that does not exist must do nothing: the opening calls below still
        // get their own refusals and no step is logged.
        co_await s.session->coupeConnexion();
        const auto nan = co_await AuralinTests::echecDe(s.session->ouvre(std::nan("")));
        EXPECT_EQ(nan, ErreurAirPlay::etatInvalide("volume non fini : nan"));
        // This second refusal still names the volume and not a session already used, so the first
        // refused call did not use up the single opening.
        const auto infini =
            co_await AuralinTests::echecDe(s.session->ouvre(-std::numeric_limits<double>::infinity()));
        EXPECT_EQ(infini, ErreurAirPlay::etatInvalide("volume non fini : -inf"));
        auto bilan = co_await s.session->bilan();
        // The volume is checked before the first step, so a refused call leaves no trace, not even
        // a "connexion" step.
        EXPECT_TRUE(bilan.etapes.empty());

        // Closed before any opening: nothing was touched, and the session serves no more.
        const auto final = co_await s.session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        const auto apres = co_await AuralinTests::echecDe(s.session->ouvre());
        EXPECT_EQ(apres, ErreurAirPlay::etatInvalide(
                             "session déjà ouverte ou fermée : une session ne sert qu'une fois"));
        auto etat = co_await s.session->etat();
        // Refusing the late opening must not turn the state into erreur: it stays fermee.
        EXPECT_EQ(etat, RaopEtat::fermee());
    }());
}

TEST(RaopSession, ConnexionRefuseeRelevePuisPublieeEnErreur) {
    SessionSansEnceinte s;
    auto etats = s.session->etats();
    s.temps.execute([&]() -> asio::awaitable<void> {
        const auto echec = co_await AuralinTests::echecDe(s.session->ouvre());
        // If the opening wrongly succeeded, echec is empty; the fallback then makes the next check
        // fail cleanly instead of reading an empty optional.
        const auto erreur = echec.value_or(ErreurAirPlay::annulee());
        EXPECT_EQ(erreur.cas(), ErreurAirPlay::Cas::connexionRefusee);

        std::vector<RaopEtat> vus;
        // The states are read only once the opening has ended, so this also shows that the stream
        // keeps those published meanwhile, in order. The loop stops at erreur, since prochain()
        // would otherwise wait for a further state.
        while (vus.empty() || vus.back().cas() != RaopEtat::Cas::erreur) {
            auto etat = co_await etats.prochain();
            vus.push_back(*etat);
        }
        const std::vector<RaopEtat> attendus{RaopEtat::fermee(), RaopEtat::ouverture("connexion"),
                                             RaopEtat::erreur(erreur)};
        EXPECT_EQ(vus, attendus);

        auto bilan = co_await s.session->bilan();
        // The refusal comes without any virtual time passing, hence a step of exactly zero,
        // carrying the same error as the one thrown and published.
        const std::vector<RaopEtape> etapes{
            RaopEtape{"connexion", std::nullopt, Auralin::Duree::zero(), erreur, {}}};
        EXPECT_EQ(bilan.etapes, etapes);
        // No SETUP was sent: no firewall diagnosis, no goodbye.
        EXPECT_FALSE(bilan.teardownAcquitte);
        const auto encore = co_await AuralinTests::echecDe(s.session->ouvre());
        // The fallback is the connection error, whose case differs from etatInvalide, so a second
        // opening that succeeded would fail here.
        EXPECT_EQ(encore.value_or(erreur).cas(), ErreurAirPlay::Cas::etatInvalide);
    }());
}

// Default settings against the scripted speaker: the requests in their order, the keep-alive every 10 s
// exactly, then the speaker going away seen at the keep-alive's next look.
TEST(RaopSession, OuvreMaintientPuisPerdLEnceinte) {
    AuralinTests::TempsVirtuel temps;
    Tests::EnceinteFactice enceinte(temps.executeur());
    // Three different ports make a mix-up between them visible in bilan(). The spaces and the
    // timeout around the session number check that only "1A2B" is kept.
    enceinte.regle("SETUP", Tests::EnceinteFactice::Consigne::reponse()
                                .avecEntete("Transport", "RTP/AVP/UDP;unicast;mode=record;server_port=6000;"
                                                         "control_port=6001;timing_port=6002")
                                .avecEntete("Session", " 1A2B ;timeout=60"));
    const auto horloge = std::make_shared<HorlogeCommune>();
    const auto serveur =
        HorlogeServeurTemps::cree(temps.executeur(), std::make_shared<SocketUDP>(temps.executeur()), horloge);
    const auto session = RaopSession::cree(
        temps.executeur(), RaopCible{"salon", "127.0.0.1", enceinte.port()}, horloge, serveur);
    temps.execute([&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        const auto ouverte = temps.maintenant();
        auto etat = co_await session->etat();
        EXPECT_EQ(etat, RaopEtat::lecture());
        // Long enough for the keep-alives at 10 s and 20 s, and short of the one at 30 s.
        co_await Auralin::dors(25s);

        const auto url = "rtsp://127.0.0.1/" + std::to_string(session->identifiant());
        // No volume from GET /info nor from discovery: the opening reads the speaker's.
        const std::vector<std::string> lignes{
            "GET /info",     "POST /auth-setup",     "OPTIONS *",           "ANNOUNCE " + url, "SETUP " + url,
            "RECORD " + url, "SET_PARAMETER " + url, "GET_PARAMETER " + url, "OPTIONS *",       "OPTIONS *"};
        EXPECT_EQ(enceinte.lignes(), lignes);
        const auto requetes = enceinte.requetes();
        // EXPECT_EQ does not stop the test, so the size is checked again before indexing the two
        // keep-alive OPTIONS at 8 and 9.
        if (requetes.size() == lignes.size()) {
            EXPECT_EQ(requetes[8].recueA - ouverte, 10s);
            EXPECT_EQ(requetes[9].recueA - ouverte, 20s);
        }
        auto bilan = co_await session->bilan();
        EXPECT_EQ(bilan.sessionRTSP, "1A2B");
        EXPECT_EQ(bilan.portAudio, 6000);
        EXPECT_EQ(bilan.portControleEnceinte, 6001);
        EXPECT_EQ(bilan.portTempsEnceinte, 6002);
        EXPECT_EQ(bilan.maintiensEnvoyes, 2);

        // The keep-alive looks at the connection once a second, on the instants of its start.
        enceinte.fermeConnexions();
        // The connection is cut 25 s after the opening. This sleep ends at 25.999 s, just before
        // the look at 26 s, so the session still believes it is playing; the next 2 ms reach
        // 26.001 s and the loss is known.
        co_await Auralin::dors(1s - 1ms);
        etat = co_await session->etat();
        EXPECT_EQ(etat, RaopEtat::lecture());
        co_await Auralin::dors(2ms);
        etat = co_await session->etat();
        EXPECT_EQ(etat, RaopEtat::erreur(
                            ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte)));

        // Nobody left to say goodbye to.
        const auto final = co_await session->ferme();
        // No volume was ever set, so there is none to give back, even though the opening read the
        // speaker's.
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
        bilan = co_await session->bilan();
        EXPECT_FALSE(bilan.teardownAcquitte);
        // The last step is still the opening's read: closing a lost session adds neither a FLUSH
        // nor a TEARDOWN step.
        EXPECT_EQ(bilan.etapes.back().nom, "GET_PARAMETER volume (origine)");
    }());
}

} // namespace
