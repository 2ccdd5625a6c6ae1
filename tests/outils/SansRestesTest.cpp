// The check that ends a test run (outils/sans-restes.sh): the run's own status when it left nothing, a
// failure naming what it left otherwise, a process or a peer folder.

#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

using namespace std::chrono_literals;

namespace {

std::string racine() {
    const char* racine = std::getenv("AURALIN_RACINE");
    return racine ? racine : ".";
}

struct Cas {
    const char* nom;
    // What the run does, in bash; it says what it left in $FICHIER_PID or $FICHIER_DOSSIER.
    const char* seance;
    int statut;
    // What the check's report names, as a regular expression; empty: it says nothing.
    const char* rapport;
};
void PrintTo(const Cas& cas, std::ostream* sortie) {
    *sortie << cas.nom;
}

class SansRestes : public testing::TestWithParam<Cas> {};

TEST_P(SansRestes, LaSeanceRendSonStatutOuEchoueSurCeQuElleALaisse) {
    const auto& cas = GetParam();
    const auto prefixe = testing::TempDir() + "sans-restes-" + std::to_string(::getpid());
    const auto pid = prefixe + "-pid";
    const auto dossier = prefixe + "-dossier";
    AuralinTests::Processus verification(
        {"env", "FICHIER_PID=" + pid, "FICHIER_DOSSIER=" + dossier, "OUTILS=" + racine() + "/outils", "bash",
         "-c", R"("$OUTILS/sans-restes.sh" --attente 1 bash -c "$0" 2>&1)", cas.seance});
    std::string rapport;
    for (auto ligne = verification.ligne(); !ligne.empty(); ligne = verification.ligne())
        rapport += ligne + "\n";
    EXPECT_EQ(verification.attendsFin(30s), cas.statut) << rapport;

    // What it left goes here, whatever the check said.
    pid_t laisse = 0;
    if (std::ifstream(pid) >> laisse) ::kill(laisse, SIGKILL);
    std::string fait;
    if (std::getline(std::ifstream(dossier), fait) && fait.starts_with("/tmp/auralin-essai."))
        std::filesystem::remove_all(fait);
    std::filesystem::remove(pid);
    std::filesystem::remove(dossier);

    if (*cas.rapport == '\0')
        EXPECT_EQ(rapport, "");
    else
        EXPECT_TRUE(std::regex_search(rapport, std::regex(cas.rapport))) << rapport;
}

INSTANTIATE_TEST_SUITE_P(
    Seances, SansRestes,
    testing::Values(Cas{"rienLaisse", "true", 0, ""}, Cas{"sonEchecRendu", "exit 3", 3, ""},
                    Cas{"unProcessusLaisse",
                        "setsid sleep 30 </dev/null >/dev/null 2>&1 & echo $! >$FICHIER_PID", 1, "sleep 30"},
                    Cas{"unDossierLaisse",
                        "source $OUTILS/dossier-pair.sh && cree_dossier essai && trap - EXIT && echo "
                        "$DOSSIER >$FICHIER_DOSSIER",
                        1, "/tmp/auralin-essai\\.[^ ]+\\n"}),
    [](const testing::TestParamInfo<Cas>& info) { return std::string(info.param.nom); });

} // namespace
