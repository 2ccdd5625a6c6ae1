// A launch that an X server or a session bus holds in its first exchange (the server frozen: it takes the
// connection but never answers) ends at once on SIGTERM or SIGINT, before the program exists: a line on the
// terminal it was started from, status 1, and no log made.

#include "tests/app/shell/programme/BusSessionPrive.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/PidsPair.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;

namespace {

enum class Gele { affichage, busSession };

const char* nom(Gele gele) {
    return gele == Gele::affichage ? "Affichage" : "BusSession";
}
// For the tests' names in ctest.
void PrintTo(Gele gele, std::ostream* sortie) {
    *sortie << nom(gele);
}

// How many connections wait on the listening socket `nom` (a path; its abstract twin counts too) for their
// server to take them: the clients that a frozen server holds in their first exchange.
int connexionsEnAttente(const std::string& nom) {
    std::istringstream sockets(AuralinTests::PairXvfb::execute("ss -xlH"));
    int enAttente = 0;
    for (std::string ligne; std::getline(sockets, ligne);) {
        std::istringstream champs(ligne);
        std::string type;
        std::string etat;
        int file = 0;
        int taille = 0;
        std::string adresse;
        if ((champs >> type >> etat >> file >> taille >> adresse) && (adresse == nom || adresse == "@" + nom))
            enAttente += file;
    }
    return enAttente;
}

class LancementRetenu : public testing::TestWithParam<std::tuple<Gele, int>> {};

} // namespace

TEST_P(LancementRetenu, unSignalLeTermineAussitotSansRienLaisser) {
    const auto [gele, signal] = GetParam();
    AuralinTests::PairXvfb xvfb;
    AuralinTests::BusSessionPrive bus;
    const pid_t serveur = gele == Gele::affichage ? xvfb.pid() : bus.pid();
    const std::string socket =
        gele == Gele::affichage ? "/tmp/.X11-unix/X" + xvfb.affichage().substr(1) : bus.socket().string();
    ASSERT_NE(serveur, 0);
    ::kill(serveur, SIGSTOP);
    const AuralinTests::ReveilALaFin reveil{serveur};

    ProgrammeLance programme({},
                             {{"DISPLAY", xvfb.affichage()},
                              {"QT_QPA_PLATFORM", "xcb"},
                              {"DBUS_SESSION_BUS_ADDRESS", bus.adresse()},
                              {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}},
                             true);
    ASSERT_TRUE(ProgrammeLance::attends(60s, [&] { return connexionsEnAttente(socket) > 0; }))
        << "le lancement n'attend pas le serveur gelé";

    programme.signal(signal);
    ASSERT_EQ(programme.attendsFin(30s), 1) << programme.terminal();
    EXPECT_EQ(programme.terminal(),
              std::string("signal ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                  " : lancement abandonné avant que le programme ne démarre (statut 1)\n");
    EXPECT_FALSE(std::filesystem::exists(programme.journal().parent_path()));
}

INSTANTIATE_TEST_SUITE_P(Serveurs, LancementRetenu,
                         testing::Combine(testing::Values(Gele::affichage, Gele::busSession),
                                          testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                             return std::string(nom(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == SIGTERM ? "Sigterm" : "Sigint");
                         });
