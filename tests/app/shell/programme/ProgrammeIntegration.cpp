// The program as a process, under a real X server: its start-up order, its orderly stop on a signal, a
// second signal that only says when the exit would be forced, a launch with standard descriptors closed, an
// end that an X server no longer answering cannot hold, Quit asked twice from the options menu, the fallback
// menu when the sender cannot start, and one instance per session.

#include "tests/app/shell/programme/BusSessionPrive.hpp"
#include "tests/app/shell/programme/FenetresProgramme.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/PidsPair.hpp"
#include "tests/commun/ProcessusSuspendu.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;
using testing::Contains;
using testing::HasSubstr;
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
    ASSERT_TRUE(AuralinTests::suspends(programme.pid())) << programme.texte();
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

// The X server stops answering (frozen) while the program runs: SIGTERM's orderly stop ends, then Qt's own
// teardown waits for good for the reader thread of its X connection. The stop's guard outlives Qt: 5 s after
// the signal it ends the process with status 1, and says so in the logs and on the terminal the program was
// started from, although its standard error goes to sdk.log by then.
TEST_F(Programme, unServeurXQuiNeRepondPlusNEmpechePasSigtermDeFinirLeProgramme) {
    ProgrammeLance programme({}, bureau(), true);
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    const pid_t x = xvfb_.pid();
    ASSERT_NE(x, 0);
    ::kill(x, SIGSTOP);
    const AuralinTests::ReveilALaFin reveil{x};

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(60s), 1) << programme.texte();
    const auto lignes = programme.lignes();
    const auto ou = positions(lignes, {"arrêt propre (signal SIGTERM) : ", "=== Auralin quittée ===",
                                       "signal SIGTERM : le fil principal ne répond plus depuis ",
                                       "capture : captures en cours "});
    ASSERT_TRUE(croissantes(ou)) << programme.texte();
    EXPECT_THAT(programme.terminal(), HasSubstr(lignes[static_cast<std::size_t>(ou[2])] + "\n" +
                                                lignes[static_cast<std::size_t>(ou[3])] + "\n"));
}

// Started with standard descriptors closed (`auralin 2>&-`, as some launchers start programs): /dev/null
// stands in for them before anything opens a descriptor, so that the signals' signalfd takes none of their
// numbers and standard error's redirection to sdk.log closes nothing of the program's. SIGTERM ends it in
// order, as with all three open, and its library log is in sdk.log.
TEST_F(Programme, lanceAvecDesDescripteursStandardFermesIlLitSesSignauxEtTientSonJournal) {
    for (const auto& fermes : std::vector<std::vector<int>>{{2}, {0, 1}, {0, 1, 2}}) {
        SCOPED_TRACE(testing::PrintToString(fermes));
        ProgrammeLance programme({}, bureau(), false, fermes);
        ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)"))
            << programme.texte();
        const std::filesystem::path descripteurs = "/proc/" + std::to_string(programme.pid()) + "/fd";
        // The program's threads open and close descriptors meanwhile: one gone by its reading is skipped.
        std::vector<std::string> ouverts;
        for (const auto& descripteur : std::filesystem::directory_iterator(descripteurs)) {
            std::error_code disparu;
            if (const auto fichier = std::filesystem::read_symlink(descripteur, disparu); !disparu)
                ouverts.push_back(fichier.string());
        }
        EXPECT_THAT(ouverts, Contains("anon_inode:[signalfd]"));
        for (const int ferme : fermes) {
            if (ferme != STDERR_FILENO) {
                EXPECT_EQ(std::filesystem::read_symlink(descripteurs / std::to_string(ferme)), "/dev/null");
            }
        }
        EXPECT_EQ(std::filesystem::read_symlink(descripteurs / "2"), programme.journalSDK());

        programme.signal(SIGTERM);
        ASSERT_EQ(programme.attendsFin(), 0) << programme.texte();
        EXPECT_THAT(programme.lignes(), Contains("=== Auralin quittée ==="));
        EXPECT_GT(std::filesystem::file_size(programme.journalSDK()), 0U);
    }
}

// The user clicks Quit in the options menu twice, the second click while the first one's stop runs: both
// clicks reach the program while it is stopped (SIGSTOP), so it reads them together. One orderly stop, the
// second request only logged, one end line, status 0.
TEST_F(Programme, quitterDemandeDeuxFoisNeFaitQuUnArret) {
    AuralinTests::BusSessionPrive bus;
    auto environnement = bureau();
    environnement["DBUS_SESSION_BUS_ADDRESS"] = bus.adresse();
    environnement["QT_QUICK_BACKEND"] = "software";
    ProgrammeLance programme({}, environnement);
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    {
        // A second launch asks the first to open its panel, and says so in its terminal.
        auto anglais = environnement;
        anglais["LANGUAGE"] = "en";
        ProgrammeLance second({}, anglais, true);
        EXPECT_EQ(second.attendsFin(), 0);
        EXPECT_EQ(second.terminal(), "Auralin is already running: its panel is now open.\n");
    }
    std::optional<AuralinTests::Fenetre> panneau;
    ASSERT_TRUE(ProgrammeLance::attends(20s, [&] {
        panneau = AuralinTests::panneauDe(xvfb_, programme.pid());
        return panneau.has_value();
    })) << "le panneau ne s'ouvre pas";
    // "···" ends the footer (24 high, 28 wide) inside the panel's 14-point side and 12-point bottom margins.
    const int xPlus = panneau->x + panneau->largeur - 14 - 14;
    const int yPlus = panneau->y + panneau->hauteur - 12 - 12;
    ASSERT_TRUE(xvfb_.xdotool("mousemove " + std::to_string(xPlus) + " " + std::to_string(yPlus) + " click 1"));
    // The options menu is 284 wide; Quit is its last row (24 high) above its 6-point margin.
    std::optional<AuralinTests::Fenetre> menu;
    ASSERT_TRUE(ProgrammeLance::attends(20s, [&] {
        for (const auto& fenetre : AuralinTests::fenetresDe(xvfb_, programme.pid()))
            if (fenetre.largeur == 284 && fenetre.hauteur > 100) menu = fenetre;
        return menu.has_value();
    })) << "le menu ne s'ouvre pas\n" << programme.texte();
    const int xQuitter = menu->x + menu->largeur / 2;
    const int yQuitter = menu->y + menu->hauteur - 6 - 12;

    ASSERT_TRUE(AuralinTests::suspends(programme.pid())) << programme.texte();
    // Apart by more than a double click's interval: two clicks, not one double click.
    ASSERT_TRUE(xvfb_.xdotool("mousemove " + std::to_string(xQuitter) + " " + std::to_string(yQuitter) +
                              " click 1 sleep 1 click 1"));
    programme.signal(SIGCONT);
    ASSERT_EQ(programme.attendsFin(), 0) << programme.texte();
    const auto lignes = programme.lignes();
    const auto ou = positions(lignes, {"arrêt propre (Quitter) : enceintes d'abord, puis capture",
                                       "Quitter : arrêt déjà en cours depuis ", "=== Auralin quittée ==="});
    EXPECT_TRUE(ou[0] >= 0 && ou[1] > ou[0] && ou[2] > ou[0]) << programme.texte();
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "arrêt propre (Quitter) : enceintes d'abord, puis capture"), 1);
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "=== Auralin quittée ==="), 1) << programme.texte();
}

TEST_F(Programme, unSecondLancementSArreteEtLaissePasserLePremier) {
    AuralinTests::DossierTemporaire execution;
    auto environnement = bureau();
    environnement["XDG_RUNTIME_DIR"] = execution.chemin().string();
    ProgrammeLance premier({}, environnement);
    ASSERT_TRUE(premier.attendsLigne("prête (")) << premier.texte();
    auto francais = environnement;
    francais["LANGUAGE"] = "fr";
    ProgrammeLance second({}, francais, true);
    EXPECT_EQ(second.attendsFin(), 0);
    EXPECT_TRUE(second.lignes().empty()) << second.texte();
    EXPECT_EQ(second.terminal(),
              "Auralin tourne déjà, mais on n’a pas pu lui demander d’ouvrir son panneau (pas de bus de session).\n");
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
