// SIGTERM and SIGINT in a real process that stops as the program does: read on the stop's own thread,
// whatever the main thread is doing, and handed to the main executor, the lower number first when both wait;
// neither ends the process by itself, nor one read while the program is being made.

#include "app/shell/SignauxArret.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/ProcessusSuspendu.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Whether `signal` waits in the queue of process `pid`; once read from a signalfd, it no longer does.
bool enAttente(pid_t pid, int signal) {
    std::ifstream etat("/proc/" + std::to_string(pid) + "/status");
    for (std::string ligne; std::getline(etat, ligne);)
        if (ligne.starts_with("ShdPnd:"))
            return (std::stoull(ligne.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace

TEST(SignauxArret, lesSignauxEnAttenteArriventAuFilPrincipalLePlusPetitDAbord) {
    AuralinTests::Processus programme({AURALIN_ARRET_RETENU, "libre"});
    ASSERT_EQ(programme.ligne(), "pret");
    // Both signals wait while the program is stopped: it reads them together.
    ASSERT_TRUE(AuralinTests::suspends(programme.pid()));
    ::kill(programme.pid(), SIGTERM);
    ::kill(programme.pid(), SIGINT);
    ::kill(programme.pid(), SIGCONT);
    EXPECT_EQ(programme.ligne(), "SIGINT");
    EXPECT_EQ(programme.ligne(), "SIGTERM");
    EXPECT_EQ(programme.attendsFin(30s), 0);
}

// Read while the launch makes what would outlive a launch cut short (its log), SIGTERM waits for the program
// and is its first signal.
TEST(SignauxArret, unSignalLuPendantQueLeProgrammeSeFaitLuiEstRemis) {
    AuralinTests::Processus programme({AURALIN_ARRET_RETENU, "sursis"});
    ASSERT_EQ(programme.ligne(), "pret");
    ::kill(programme.pid(), SIGTERM);
    const auto fin = std::chrono::steady_clock::now() + 30s;
    while (enAttente(programme.pid(), SIGTERM) && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(enAttente(programme.pid(), SIGTERM)) << "SIGTERM jamais lu";
    programme.ecris("");
    EXPECT_EQ(programme.ligne(), "SIGTERM");
    ::kill(programme.pid(), SIGINT);
    EXPECT_EQ(programme.ligne(), "SIGINT");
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
