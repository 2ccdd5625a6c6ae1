// SIGTERM and SIGINT in a real process that stops as the program does: read on the stop's own thread, whatever
// the main thread is doing, and handed to the main executor, the lower number first when both wait; neither
// ends the process by itself.

#include "app/shell/SignauxArret.hpp"
#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

TEST(SignauxArret, lesSignauxEnAttenteArriventAuFilPrincipalLePlusPetitDAbord) {
    AuralinTests::Processus programme({AURALIN_ARRET_RETENU, "libre"});
    ASSERT_EQ(programme.ligne(), "pret");
    // Both signals wait while the program is stopped: it reads them together.
    ::kill(programme.pid(), SIGSTOP);
    ::kill(programme.pid(), SIGTERM);
    ::kill(programme.pid(), SIGINT);
    ::kill(programme.pid(), SIGCONT);
    EXPECT_EQ(programme.ligne(), "SIGINT");
    EXPECT_EQ(programme.ligne(), "SIGTERM");
    EXPECT_EQ(programme.attendsFin(30s), 0);
}

TEST(SignauxArret, bloqueSignauxIgnoreSigpipeEtRetientSigtermEtSigint) {
    sigset_t avant;
    pthread_sigmask(SIG_SETMASK, nullptr, &avant);
    Auralin::bloqueSignaux();
    sigset_t apres;
    pthread_sigmask(SIG_SETMASK, nullptr, &apres);
    EXPECT_EQ(sigismember(&apres, SIGTERM), 1);
    EXPECT_EQ(sigismember(&apres, SIGINT), 1);
    EXPECT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_IGN);
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
}
