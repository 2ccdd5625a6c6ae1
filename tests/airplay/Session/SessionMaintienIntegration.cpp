// A session that loses the test receiver through its keep-alive: while playing (the receiver stops answering
// or hangs up, or the session's own connection is cut), where the loss is published with its cause, the audio
// stops and the close keeps the loss as the session's last word; and while opening, where the opening fails
// with it.

#include "BancSession.hpp"
#include "EnceinteDeTest.hpp"
#include "RelaisCoupable.hpp"

#include "airplay/Session/SessionEnceinte.hpp"
#include "fondation/Sommeil.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Essais::Banc;
using Essais::etatsJusquALaFin;

namespace {

// A block well after the stream's start, as the pump would hand it: whether the stream took it.
bool envoieUnBloc(SessionEnceinte& session, const HorlogeCommune& horloge) {
    const auto horodatage = horloge.rtpAEnvoyer() + 44100;
    return session.flux().envoie(AudioBloc{.horodatage = horodatage, .charge = Octets(1408, 1)}, false);
}

// What a session lost while playing shows: the loss after playback as its last state, which the close keeps;
// the audio refused from then on; one failed keep-alive, not retried; and at the speaker neither audio nor a
// goodbye.
void verifiePerteEnLecture(const std::vector<SessionEtat>& etats, bool accepteApresPerte, const SessionBilan& bilan,
                           const std::vector<std::string>& journal, ErreurAirPlay::CausePerte cause) {
    const auto perte = SessionEtat::erreur(ErreurAirPlay::sessionPerdue(cause));
    ASSERT_GE(etats.size(), 2u);
    EXPECT_EQ(etats[etats.size() - 2], SessionEtat::lecture());
    EXPECT_EQ(etats.back(), perte);
    EXPECT_FALSE(accepteApresPerte);
    EXPECT_EQ(bilan.etat, perte);
    EXPECT_EQ(bilan.maintiensEnEchec, 1);
    EXPECT_FALSE(bilan.teardownAcquitte);
    EXPECT_TRUE(Essais::lignes(journal, "audio").empty());
    EXPECT_TRUE(Essais::lignes(journal, "teardown").empty());
}

// The speaker answers every keep-alive; the session cuts its own connection once open: the next keep-alive
// fails at once, a network cut.
TEST(SessionMaintienIntegration, UneConnexionCoupeeEstUnePerteDeSession) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    SessionReglages reglages;
    reglages.periodeMaintien = 50ms;
    auto session = banc.session(recepteur.port(), reglages);
    auto abonnement = session->etats();
    std::vector<SessionEtat> etats;
    SessionBilan bilan;
    bool accepteApresPerte = true;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre(std::nullopt);
        co_await session->coupeConnexion();
        etats = co_await etatsJusquALaFin(abonnement);
        accepteApresPerte = envoieUnBloc(*session, *banc.horloge);
        co_await session->ferme();
        bilan = co_await session->bilan();
    }());
    const auto journal = recepteur.arrete();
    verifiePerteEnLecture(etats, accepteApresPerte, bilan, journal, ErreurAirPlay::CausePerte::coupureReseau);
    // The exchange in flight at the cut may have been answered by the speaker.
    EXPECT_GE(std::ranges::count(journal, "feedback"), bilan.maintiensEnvoyes - 1);
}

// The first keep-alive leaves right after RECORD, and the opening's next exchange waits its turn behind it: the
// initial FLUSH, or else the GET_PARAMETER that asks a speaker giving no volume in its information for it.
// The keep-alive's failure (the speaker hangs up, or stays silent until the request's time-out) thus always
// comes while the session is still opening, whatever the machine's pace: the opening fails with the loss,
// not with the echo of it that the exchange behind meets, and nothing of the loss is published before.
TEST(SessionMaintienIntegration, LeMaintienSansSuitePendantLOuvertureLaFaitEchouer) {
    struct Cas {
        std::string mode;
        std::string vu;
        ErreurAirPlay::CausePerte cause;
    };
    const Cas table[] = {
        {"--ferme", "fermeture sur POST/feedback", ErreurAirPlay::CausePerte::fermeeParEnceinte},
        {"--silence", "silence sur POST/feedback", ErreurAirPlay::CausePerte::sansReponse},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(cas.mode);
        RecepteurAirPlay2 recepteur({cas.mode, "POST/feedback@1", "--volume-info", "absent"});
        AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::possible,
                                         AuralinTests::TempsVirtuel::Depart::differe);
        Banc banc(temps.contexte());
        auto session = banc.session(recepteur.port());
        auto abonnement = session->etats();
        auto ouverture =
            Auralin::lance(banc.io.get_executor(), [session]() -> asio::awaitable<std::optional<ErreurAirPlay>> {
                co_return co_await AuralinTests::echecDe(session->ouvre(std::nullopt));
            });
        // In real time until the receiver met the keep-alive: the session then sends it nothing more, and
        // the silent speaker's wait is the session's own, on the virtual clock.
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            const auto vu = [&cas](const std::string& ligne) { return ligne.starts_with(cas.vu); };
            while (!recepteur.arrivee(vu))
                co_await Auralin::dors(2ms);
        }());
        temps.fige();
        std::optional<ErreurAirPlay> erreur;
        std::vector<SessionEtat> etats;
        SessionBilan bilan;
        temps.execute([&]() -> asio::awaitable<void> {
            erreur = co_await ouverture.resultat();
            etats = co_await etatsJusquALaFin(abonnement);
            bilan = co_await session->bilan();
        }());
        const auto perte = ErreurAirPlay::sessionPerdue(cas.cause);
        EXPECT_EQ(erreur, perte);
        ASSERT_GE(etats.size(), 2u);
        EXPECT_EQ(etats[etats.size() - 2], SessionEtat::ouverture("session perdue pendant l'ouverture"));
        EXPECT_EQ(etats.back(), SessionEtat::erreur(perte));
        const auto enErreur = [](const SessionEtat& e) { return e.cas() == SessionEtat::Cas::erreur; };
        EXPECT_EQ(std::ranges::count_if(etats, enErreur), 1);
        ASSERT_FALSE(bilan.etapes.empty());
        EXPECT_EQ(bilan.etapes.back().nom, "session perdue pendant l'ouverture");
        EXPECT_EQ(bilan.etapes.back().erreur, perte);
        EXPECT_EQ(bilan.maintiensEnvoyes, 1);
        EXPECT_EQ(bilan.maintiensEnEchec, 1);
        const auto journal = recepteur.arrete();
        EXPECT_EQ(std::ranges::count(journal, "feedback"), 0);
        EXPECT_TRUE(Essais::lignes(journal, "audio").empty());
        EXPECT_TRUE(Essais::lignes(journal, "teardown").empty());
    }
}

// The waits of the loss on the virtual clock. The session opens in real time against the receiver through a
// relay, and plays until its first keep-alive was answered; then the relay cuts the receiver off and the
// clock stops: the next keep-alive, 30 s later, meets silence (the loss falls exactly the request time-out
// after it) or a speaker that hangs up (the loss falls at once).
TEST(SessionMaintienIntegration, LaPerteTombeALInstantQueLeMaintienDecide) {
    using Essais::RelaisCoupable;
    struct Cas {
        RelaisCoupable::Coupure coupure;
        ErreurAirPlay::CausePerte cause;
        Auralin::Duree apresLaRequete;
    };
    SessionReglages reglages;
    reglages.periodeMaintien = 30s;
    const Cas table[] = {
        {RelaisCoupable::Coupure::silence, ErreurAirPlay::CausePerte::sansReponse, reglages.delaiRequete},
        {RelaisCoupable::Coupure::raccroche, ErreurAirPlay::CausePerte::fermeeParEnceinte, 0s},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(std::string(ErreurAirPlay::valeurBrute(cas.cause)));
        RecepteurAirPlay2 recepteur;
        AuralinTests::TempsVirtuel temps(AuralinTests::TempsVirtuel::Dehors::possible,
                                         AuralinTests::TempsVirtuel::Depart::differe);
        // The relay outlives the bench, whose end runs the context once more and so ends the relay's tasks.
        RelaisCoupable relais(temps.contexte(), recepteur.port());
        Banc banc(temps.contexte());
        auto session = banc.session(relais.port(), reglages);
        auto abonnement = session->etats();
        std::vector<SessionEtat> etats;
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            co_await session->ouvre(std::nullopt);
            // A real wait on the real receiver: its answer to the first keep-alive.
            for (;;) {
                const auto bilan = co_await session->bilan();
                if (bilan.maintiensEnvoyes > 0) break;
                co_await Auralin::dors(5ms);
            }
        }());
        relais.coupe(cas.coupure);
        temps.fige();
        std::optional<Auralin::Instant> perdueA;
        SessionBilan bilan;
        bool accepteApresPerte = true;
        temps.execute([&]() -> asio::awaitable<void> {
            etats = co_await etatsJusquALaFin(abonnement);
            perdueA = temps.maintenant();
            accepteApresPerte = envoieUnBloc(*session, *banc.horloge);
            co_await session->ferme();
            bilan = co_await session->bilan();
        }());
        relais.ferme();
        const auto requete = relais.premiereRequeteApresCoupure();
        ASSERT_TRUE(requete);
        EXPECT_GT(*requete, temps.debut());
        EXPECT_EQ(perdueA, *requete + cas.apresLaRequete);
        const auto journal = recepteur.arrete();
        verifiePerteEnLecture(etats, accepteApresPerte, bilan, journal, cas.cause);
        // The keep-alive before the cut was answered.
        EXPECT_EQ(bilan.maintiensEnvoyes, 2);
        EXPECT_EQ(std::ranges::count(journal, "feedback"), 1);
    }
}

} // namespace
