// A playing session that loses the test receiver through its keep-alive: the receiver answers the first
// POST /feedback (sent during the opening) and then stops answering or closes the connection, or the session's
// own connection is cut. The loss is published with its cause, the audio stops, and the close keeps the loss
// as the session's last word.

#include "BancSession.hpp"
#include "EnceinteDeTest.hpp"

#include "airplay/Session/SessionEnceinte.hpp"
#include "tests/commun/Boucle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;
using Essais::Banc;
using Essais::etatsJusquALaFin;

namespace {

TEST(SessionMaintienIntegration, LeMaintienSansSuiteEstUnePerteDeSession) {
    struct Cas {
        std::vector<std::string> options;
        ErreurAirPlay::CausePerte cause;
    };
    const Cas table[] = {
        {{"--silence", "POST/feedback@2"}, ErreurAirPlay::CausePerte::sansReponse},
        {{"--ferme", "POST/feedback@2"}, ErreurAirPlay::CausePerte::fermeeParEnceinte},
        // The speaker answers every keep-alive; the session cuts its connection once open.
        {{}, ErreurAirPlay::CausePerte::coupureReseau},
    };
    for (const auto& cas : table) {
        SCOPED_TRACE(std::string(ErreurAirPlay::valeurBrute(cas.cause)));
        const bool coupee = cas.options.empty();
        Banc banc;
        RecepteurAirPlay2 recepteur(cas.options);
        SessionReglages reglages;
        reglages.periodeMaintien = 50ms;
        // The silent speaker's wait; generous enough for every exchange of the opening on a busy machine.
        reglages.delaiRequete = 3s;
        auto session = banc.session(recepteur.port(), reglages);
        auto abonnement = session->etats();
        std::vector<SessionEtat> etats;
        SessionBilan bilan;
        bool accepteApresPerte = true;
        AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
            co_await session->ouvre(std::nullopt);
            if (coupee) co_await session->coupeConnexion();
            etats = co_await etatsJusquALaFin(abonnement);
            const auto horodatage = banc.horloge->rtpAEnvoyer() + 44100;
            accepteApresPerte =
                session->flux().envoie(AudioBloc{.horodatage = horodatage, .charge = Octets(1408, 1)}, false);
            co_await session->ferme();
            bilan = co_await session->bilan();
        }());
        const auto perte = SessionEtat::erreur(ErreurAirPlay::sessionPerdue(cas.cause));
        ASSERT_GE(etats.size(), 2u);
        EXPECT_EQ(etats[etats.size() - 2], SessionEtat::lecture());
        EXPECT_EQ(etats.back(), perte);
        EXPECT_FALSE(accepteApresPerte);
        EXPECT_EQ(bilan.etat, perte);
        // One failed exchange is the loss: no retry, and every other one was answered.
        EXPECT_EQ(bilan.maintiensEnEchec, 1);
        EXPECT_FALSE(bilan.teardownAcquitte);
        const auto journal = recepteur.arrete();
        const auto repondus = std::ranges::count(journal, "feedback");
        if (coupee) {
            // The exchange in flight at the cut may have been answered by the speaker.
            EXPECT_GE(repondus, bilan.maintiensEnvoyes - 1);
        } else {
            EXPECT_EQ(bilan.maintiensEnvoyes, 2);
            EXPECT_EQ(repondus, 1);
        }
        EXPECT_TRUE(Essais::lignes(journal, "audio").empty());
        EXPECT_TRUE(Essais::lignes(journal, "teardown").empty());
    }
}

} // namespace
