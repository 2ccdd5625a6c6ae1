// shairport-sync taken away in the middle of a session, and a second sender turned away or taking over.

#include "airplay/Raop/RaopSession.hpp"

#include "fondation/Delai.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/airplay/Raop/BancShairport.hpp"
#include "tests/airplay/Raop/SignalShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/PidsPair.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

using Banc = Tests::BancShairport;

// The session's own timers decide when the loss is seen (their instants are shown on the virtual clock); the
// limit only keeps a broken session from hanging the test, generous enough for a busy machine.
asio::awaitable<RaopEtat> attendsErreur(RaopSession& session) {
    const auto fin = Auralin::HorlogeContinue::now() + 30s;
    for (;;) {
        auto etat = co_await session.etat();
        if (etat.cas() == RaopEtat::Cas::erreur || Auralin::HorlogeContinue::now() >= fin) co_return etat;
        co_await Auralin::dors(100ms);
    }
}

TEST(RaopSessionPerteIntegration, UnSecondEmetteurEstRefuse) {
    AuralinTests::PairShairport shairport;
    Banc banc;
    const auto premiere = banc.session(shairport.port());
    const auto seconde = banc.session(shairport.port());
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await premiere->ouvre();
        const auto echec = co_await AuralinTests::echecDe(seconde->ouvre());
        EXPECT_EQ(echec, ErreurAirPlay::occupee());
        const auto etat = co_await premiere->etat();
        EXPECT_EQ(etat, RaopEtat::lecture());
        co_await premiere->ferme();
    }());
}

// With interruptions allowed, a second sender takes the receiver: it ends the first one's connection, and the
// first session, watching it, is lost as ended by the speaker without waiting for a keep-alive to fail; its
// audio stops and its close says goodbye to no one: the volume it set is left to the new sender. The second
// one plays.
TEST(RaopSessionPerteIntegration, UnSecondEmetteurPrendLaPlaceQuandLEnceinteLePermet) {
    AuralinTests::PairShairport::Options options;
    options.volumeFixe = true;
    options.interruptionPermise = true;
    AuralinTests::PairShairport shairport(options);
    Banc banc;
    const auto premiere = banc.session(shairport.port(), RaopReglages(RaopTrames::brutes));
    const auto seconde = banc.session(shairport.port(), RaopReglages(RaopTrames::brutes));
    auto etats = premiere->etats();
    const auto echantillons = Tests::signal();
    const auto perte =
        RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte));
    std::vector<RaopEtat> publies;
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await premiere->ouvre(-15);
        co_await seconde->ouvre();
        // The receiver has ended the first connection by now; the first session sees it on its own.
        for (;;) {
            auto etat = co_await Auralin::avecDelai(30s, etats.prochain());
            if (!etat || !*etat) break;
            publies.push_back(**etat);
            if (publies.back().cas() == RaopEtat::Cas::erreur) break;
        }
        const auto bilanPerte = co_await premiere->bilan();
        EXPECT_EQ(bilanPerte.maintiensEnEchec, 0);
        EXPECT_FALSE(premiere->envoie(AudioBloc{0, Octets(1408, 0), false}));

        co_await Tests::joue(*seconde, echantillons, banc.horloge->rtpAEnvoyer() + 4410);

        const auto final = co_await premiere->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonRemis(bilanPerte.volumeOrigineDecibels.value_or(0)));
        const auto bilan = co_await premiere->bilan();
        EXPECT_EQ(bilan.etat, perte);
        EXPECT_FALSE(bilan.teardownAcquitte);
        EXPECT_EQ(bilan.etapes.back().nom, "silence jusqu'au volume appliqué");
        co_await seconde->ferme();
        const auto bilanSeconde = co_await seconde->bilan();
        EXPECT_TRUE(bilanSeconde.teardownAcquitte);
    }());
    // Lost straight from playing, once.
    ASSERT_GE(publies.size(), 2U);
    EXPECT_EQ(publies.back(), perte);
    EXPECT_EQ(publies[publies.size() - 2], RaopEtat::lecture());
    Tests::verifieBitABit(shairport.echantillonsJoues(), echantillons);
}

// A receiver that stops answering is seen by the keep-alive: lost with no answer within one period and one
// request time-out.
TEST(RaopSessionPerteIntegration, RecepteurFigeSansReponse) {
    AuralinTests::PairShairport shairport;
    Banc banc;
    const auto session =
        banc.session(shairport.port(), RaopReglages(RaopTrames::compressees, false, true, false, 2s, 2s));
    const pid_t pid = AuralinTests::pidDuPair(shairport.valeur("DOSSIER"), "shairport-sync");
    ASSERT_GT(pid, 0);
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        ::kill(pid, SIGSTOP);
        const auto etat = co_await attendsErreur(*session);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(etat, RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::sansReponse)));
        co_await session->ferme();
    }());
}

TEST(RaopSessionPerteIntegration, RecepteurTueFermeeParLEnceinte) {
    AuralinTests::PairShairport shairport;
    Banc banc;
    const auto session = banc.session(shairport.port());
    const pid_t pid = AuralinTests::pidDuPair(shairport.valeur("DOSSIER"), "shairport-sync");
    ASSERT_GT(pid, 0);
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        ::kill(pid, SIGKILL);
        const auto etat = co_await attendsErreur(*session);
        EXPECT_EQ(etat,
                  RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte)));
        const auto final = co_await session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
    }());
}

} // namespace
