// The program as a process, under a real X server: its start-up order, its orderly stop on a signal, a
// second signal that only says when the exit would be forced, the fallback menu when the sender cannot
// start, and one instance per session.

#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <gmock/gmock.h>

#include <algorithm>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;
using testing::Contains;
using testing::StartsWith;

namespace {

// Where the lines starting with each of `debuts` are in `lignes`, in that order; -1 for one not found.
std::vector<long> positions(const std::vector<std::string>& lignes, const std::vector<std::string>& debuts) {
    std::vector<long> ou;
    for (const auto& debut : debuts) {
        const auto trouvee = std::find_if(lignes.begin(), lignes.end(),
                                          [&](const std::string& ligne) { return ligne.starts_with(debut); });
        ou.push_back(trouvee == lignes.end() ? -1 : trouvee - lignes.begin());
    }
    return ou;
}

bool croissantes(const std::vector<long>& positions) {
    return std::find(positions.begin(), positions.end(), -1) == positions.end() &&
           std::is_sorted(positions.begin(), positions.end());
}

class Programme : public testing::Test {
protected:
    // The program's surroundings without a sound server nor a session bus: enough for its shell.
    std::map<std::string, std::string> bureau() const {
        return {{"DISPLAY", xvfb_.affichage()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
                {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}};
    }

    AuralinTests::PairXvfb xvfb_;
};

} // namespace

TEST_F(Programme, demarreDansLOrdrePuisUnSignalLArreteEtUnSecondNeFaitQueDireQuandLaSortieSeraitForcee) {
    ProgrammeLance programme({}, bureau());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    const auto lancement = programme.lignes();
    EXPECT_TRUE(croissantes(positions(lancement, {"=== Auralin lancée, pid " + std::to_string(programme.pid()) + " ===",
                                                  "version 0.1.0 (", "ressources : ", "mises à jour : ",
                                                  "prête (build de sortie, sans canal de commandes)"})))
        << programme.texte();
    EXPECT_THAT(lancement, Contains(StartsWith("version 0.1.0 (")));

    // Both signals wait while the program is stopped: it reads them together, the lower number first.
    programme.signal(SIGSTOP);
    programme.signal(SIGTERM);
    programme.signal(SIGINT);
    programme.signal(SIGCONT);
    ASSERT_EQ(programme.attendsFin(), 0) << programme.texte();
    const auto lignes = programme.lignes();
    const auto ou = positions(lignes, {"arrêt propre (signal SIGINT) : enceintes d'abord, puis capture",
                                       "signal SIGTERM : ", "=== Auralin quittée ==="});
    EXPECT_TRUE(croissantes(ou)) << programme.texte();
    if (ou[1] >= 0) {
        EXPECT_THAT(lignes[static_cast<std::size_t>(ou[1])],
                    testing::EndsWith(" après le premier signal ; sortie forcée par un signal à partir de 60.00 s"));
    }
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "=== Auralin quittée ==="), 1);
}

TEST_F(Programme, unSecondLancementSArreteEtLaissePasserLePremier) {
    AuralinTests::DossierTemporaire execution;
    auto environnement = bureau();
    environnement["XDG_RUNTIME_DIR"] = execution.chemin().string();
    ProgrammeLance premier({}, environnement);
    ASSERT_TRUE(premier.attendsLigne("prête (")) << premier.texte();
    ProgrammeLance second({}, environnement);
    EXPECT_EQ(second.attendsFin(), 0);
    EXPECT_TRUE(second.lignes().empty()) << second.texte();
    EXPECT_FALSE(premier.attendsFin(1s));
    premier.signal(SIGTERM);
    EXPECT_EQ(premier.attendsFin(), 0) << premier.texte();
}

// In a network namespace of the test whose only ephemeral port is taken, the sender's timing socket cannot
// be made: the program says why and runs on with the fallback menu; a stop has no state to wait for.
TEST_F(Programme, unEnvoiQuiNePeutDemarrerLaisseLeMenuDeSecoursEtLArretSansEtat) {
    const std::string occupe =
        "ip link set lo up && sysctl -qw net.ipv4.ip_local_port_range='40000 40000' && exec /usr/bin/python3 -c '"
        "import os, socket, sys\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.bind((\"0.0.0.0\", 40000))\n"
        "os.set_inheritable(s.fileno(), True)\n"
        "os.execv(sys.argv[1], sys.argv[1:])' \"$0\"";
    ProgrammeLance programme({"unshare", "--net", "sh", "-c", occupe}, bureau());
    ASSERT_TRUE(programme.attendsLigne("envoi : création impossible, ")) << programme.texte();
    EXPECT_THAT(programme.lignes(), testing::Not(Contains(StartsWith("prête"))));

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(), 0) << programme.texte();
    const auto lignes = programme.lignes();
    const auto ou = positions(lignes, {"arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture",
                                       "=== Auralin quittée ==="});
    ASSERT_TRUE(croissantes(ou)) << programme.texte();
    EXPECT_EQ(ou[1], ou[0] + 1) << programme.texte();
}
