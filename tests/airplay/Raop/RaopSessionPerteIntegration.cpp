// shairport-sync taken away in the middle of a session, and a second sender turned away.

#include "airplay/Raop/RaopSession.hpp"

#include "fondation/Sommeil.hpp"
#include "tests/airplay/Raop/BancShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// shairport-sync's process, from the pid list of the peer's folder.
pid_t pidDe(const AuralinTests::PairShairport& shairport) {
    std::ifstream pids(shairport.valeur("DOSSIER") + "/pids");
    pid_t pid = 0;
    std::string nom;
    while (pids >> pid >> nom)
        if (nom == "shairport-sync") return pid;
    return 0;
}

using Banc = Tests::BancShairport;

asio::awaitable<RaopEtat> attendsErreur(RaopSession& session, Auralin::Duree limite) {
    const auto fin = Auralin::HorlogeContinue::now() + limite;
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

// A receiver that stops answering is seen by the keep-alive: lost with no answer within one period and one
// request time-out.
TEST(RaopSessionPerteIntegration, RecepteurFigeSansReponse) {
    AuralinTests::PairShairport shairport;
    Banc banc;
    const auto session =
        banc.session(shairport.port(), RaopReglages(RaopTrames::compressees, false, true, false, 2s, 2s));
    const pid_t pid = pidDe(shairport);
    ASSERT_GT(pid, 0);
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        ::kill(pid, SIGSTOP);
        const auto etat = co_await attendsErreur(*session, 2s + 1s + 2s + 1s);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(etat, RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::sansReponse)));
        co_await session->ferme();
    }());
}

TEST(RaopSessionPerteIntegration, RecepteurTueFermeeParLEnceinte) {
    AuralinTests::PairShairport shairport;
    Banc banc;
    const auto session = banc.session(shairport.port());
    const pid_t pid = pidDe(shairport);
    ASSERT_GT(pid, 0);
    AuralinTests::execute(banc.io, [&]() -> asio::awaitable<void> {
        co_await session->ouvre();
        ::kill(pid, SIGKILL);
        const auto etat = co_await attendsErreur(*session, 3s);
        EXPECT_EQ(etat,
                  RaopEtat::erreur(ErreurAirPlay::sessionPerdue(ErreurAirPlay::CausePerte::fermeeParEnceinte)));
        const auto final = co_await session->ferme();
        EXPECT_EQ(final, RaopVolumeFinal::nonTouche());
    }());
}

} // namespace
