// The download session against a server on loopback that takes the connection and never answers.

#include "plateforme/SessionHttps.hpp"

#include "fondation/FileGlobale.hpp"
#include "fondation/Tache.hpp"
#include "tests/commun/ContexteDemonte.hpp"
#include "tests/commun/EcouteLocale.hpp"
#include "tests/commun/FilsDuProcessus.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace std::chrono_literals;
using AuralinPlateforme::SessionHttps;

namespace {

// The next connection to `ecoute`, left silent; -1 when none comes within 10 s.
int accepte(const AuralinTests::EcouteLocale& ecoute) {
    pollfd attente{ecoute.descripteur(), POLLIN, 0};
    if (::poll(&attente, 1, 10'000) != 1) return -1;
    return ::accept4(ecoute.descripteur(), nullptr, nullptr, SOCK_CLOEXEC);
}

// A transfer still under way when the caller's executor is torn down (a program quitting): the waiting task,
// which held the last reference to the session, goes with the executor, and the transfer's thread ends,
// whichever thread lets the session go (on its own, the session must not join it).
TEST(SessionHttps, laDerniereReferenceLacheeSurLeFilDUnTransfertLeLaisseFinir) {
    // The pool that the session may go on exists before the threads are counted.
    Auralin::reserveDe(Auralin::FileGlobale::utilitaire);
    // A server that takes the connection and says nothing.
    const AuralinTests::EcouteLocale serveur;
    const auto avant = AuralinTests::filsDuProcessus();
    AuralinTests::ContexteDemonte contexte;
    {
        auto session = SessionHttps::ouvre({});
        const auto url = "https://127.0.0.1:" + std::to_string(serveur.port()) + "/pochette.png";
        Auralin::lance(contexte.get_executor(), [session = std::move(session), url]() -> asio::awaitable<void> {
            auto telechargement = session->telecharge(url);
            co_await std::move(telechargement);
        });
    }
    contexte.poll();
    const int connexion = accepte(serveur);
    ASSERT_GE(connexion, 0) << "le transfert ne se connecte pas";
    const auto transfert = AuralinTests::filsNesDepuis(avant);
    ASSERT_EQ(transfert.size(), 1U);
    contexte.demonte();
    // The handshake fails: the transfer ends, and its thread with it.
    ::close(connexion);
    EXPECT_TRUE(AuralinTests::filFini(transfert[0])) << "le fil du transfert ne finit pas";
}

} // namespace
