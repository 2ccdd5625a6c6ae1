// Which program a sound-server client is: its declared process, believed when /proc agrees and when the
// server, where it vouches for the client's pid, does not contradict it; and what /proc tells of a process.

#include "plateforme/ProgrammeSon.hpp"
#include "plateforme/FicheProcessus.hpp"
#include "plateforme/ProcessusTenu.hpp"
#include "plateforme/RequetesPulse.hpp"

#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/ProcessusChoisis.hpp"

#include <gtest/gtest.h>

#include <pulse/proplist.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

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

// A package upgrade replaces a running player's executable: /proc then shows its path with " (deleted)", and
// the player is still the program of its name.
TEST(ProgrammeSon, UnExecutableRemplacePendantQuIlTourneGardeSonNom) {
    AuralinTests::DossierTemporaire dossier;
    const auto copie = dossier.chemin() / "lecteur";
    std::filesystem::copy_file("/bin/sleep", copie);
    std::filesystem::permissions(copie, std::filesystem::perms::owner_all);
    Processus lecteur({copie.string(), "600"});
    EXPECT_EQ(executableDe(lecteur.pid()), "lecteur");
    std::filesystem::remove(copie);
    ASSERT_TRUE(std::filesystem::read_symlink("/proc/" + std::to_string(lecteur.pid()) + "/exe")
                    .string()
                    .ends_with(" (deleted)"));
    EXPECT_EQ(executableDe(lecteur.pid()), "lecteur");
    EXPECT_EQ(programmeDe(lecteur.pid(), "lecteur", 20), programmeDuProcessus(lecteur.pid()));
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

// PipeWire writes into each of its own clients the pid at the other end of the socket, which the client
// cannot set; for a client of its pulse server it is that server's own pid, which says nothing of the client.
TEST(ProgrammeSon, UnePidQueLeServeurGarantitLEmporteSurLaDeclaration) {
    Processus lecteur({"sleep", "600"});
    const auto lui = std::to_string(lecteur.pid());
    const auto autre = std::to_string(::getpid());
    struct Cas {
        const char* quoi;
        const char* api;
        std::string garanti;
        std::uint32_t attendu;
    };
    const Cas cas[] = {
        {"PulseAudio ne garantit rien", nullptr, "", programmeDuProcessus(lecteur.pid())},
        {"un client de PipeWire, pid garanti le sien", nullptr, lui, programmeDuProcessus(lecteur.pid())},
        {"un client de PipeWire qui se dit un autre", nullptr, autre, 20},
        {"un client du serveur pulse de PipeWire", "pipewire-pulse", autre,
         programmeDuProcessus(lecteur.pid())},
    };
    for (const auto& essai : cas) {
        const std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> proprietes(pa_proplist_new(),
                                                                                   pa_proplist_free);
        pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_PROCESS_ID, lui.c_str());
        pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_PROCESS_BINARY, "sleep");
        if (essai.api) pa_proplist_sets(proprietes.get(), "client.api", essai.api);
        if (!essai.garanti.empty())
            pa_proplist_sets(proprietes.get(), "pipewire.sec.pid", essai.garanti.c_str());
        const pa_client_info info{20, "lecteur", PA_INVALID_INDEX, "protocol-native.c", proprietes.get()};
        const auto client = RequetesPulse::clientDe(info);
        EXPECT_EQ(client.programme, essai.attendu) << essai.quoi;
        EXPECT_EQ(client.pid, lecteur.pid()) << essai.quoi;
    }
}

} // namespace
