// Which program a sound-server client is: its declared process, believed when /proc agrees; and what /proc
// tells of a process.

#include "plateforme/ProgrammeSon.hpp"
#include "plateforme/FicheProcessus.hpp"
#include "plateforme/ProcessusTenu.hpp"

#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/ProcessusChoisis.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

using namespace AuralinPlateforme;
using AuralinTests::Processus;

namespace {

std::uint32_t programmeDuProcessus(pid_t pid) {
    return bitProcessus | static_cast<std::uint32_t>(pid);
}

TEST(ProgrammeSon, UnClientEstDuProcessusQuIlDeclareQuandProcLeConfirme) {
    Processus lecteur({"sleep", "600"});
    Processus fini({"sleep", "600"});
    const auto pidFini = fini.pid();
    fini.arrete();

    struct Cas {
        const char* quoi;
        std::int32_t pid;
        const char* binaire;
        std::uint32_t attendu;
    };
    const Cas cas[] = {
        {"son propre exécutable", lecteur.pid(), "sleep", programmeDuProcessus(lecteur.pid())},
        {"un nom qui n'est pas le sien", lecteur.pid(), "rhythmbox", 20},
        {"sans nom", lecteur.pid(), "", 20},
        {"sans pid", 0, "sleep", 20},
        {"un pid hors des pids", static_cast<std::int32_t>(bitProcessus >> 1) + 7, "sleep", 20},
        {"un processus fini", pidFini, "sleep", 20},
    };
    for (const auto& essai : cas)
        EXPECT_EQ(programmeDe(essai.pid, essai.binaire, 20), essai.attendu) << essai.quoi;
}

// A process is read under the name it was started by, even one with spaces and parentheses, and with its
// start, which grows from one process to the next; nothing is read once it has ended, even as a zombie whose
// pid is still taken.
TEST(ProgrammeSon, UneFicheDitLeNomEtLeDebutDuProcessus) {
    AuralinTests::DossierTemporaire dossier;
    Processus avant({"sleep", "600"});
    Processus lecteur({AuralinTests::sousLeNom(dossier.chemin(), "a (b) c", "/bin/sleep"), "600"});
    Processus apres({"sleep", "600"});

    const auto fiche = lisProcessus(lecteur.pid());
    ASSERT_TRUE(fiche);
    EXPECT_EQ(fiche->pid, lecteur.pid());
    EXPECT_EQ(fiche->nom, "a (b) c");
    EXPECT_EQ(fiche->executable, "sleep");
    const auto debutAvant = lisProcessus(avant.pid());
    const auto debutApres = lisProcessus(apres.pid());
    ASSERT_TRUE(debutAvant && debutApres);
    EXPECT_LE(debutAvant->debut, fiche->debut);
    EXPECT_LE(fiche->debut, debutApres->debut);
    EXPECT_GT(fiche->debut, 0u);

    const ProcessusTenu tenu(lecteur.pid());
    ASSERT_TRUE(tenu) << tenu.erreur();
    EXPECT_EQ(tenu.lis(), fiche);
    ::kill(lecteur.pid(), SIGKILL);
    siginfo_t fin{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(lecteur.pid()), &fin, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(tenu.lis()) << "un zombie lu comme un processus qui tourne";
    EXPECT_FALSE(lisProcessus(lecteur.pid()));

    const ProcessusTenu aucun(0);
    EXPECT_FALSE(aucun);
    EXPECT_EQ(aucun.erreur(), ESRCH);
}

} // namespace
