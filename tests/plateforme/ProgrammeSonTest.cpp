// Which program a sound-server client is: its declared process, believed when /proc agrees and when the
// server, where it vouches for the client's pid, does not contradict it; what /proc tells of a process; and
// the name a program goes by.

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
#include <string>
#include <vector>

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

// A program that an interpreter runs goes by the name its process runs under, as Quod Libet, a Python script
// started through its first line, runs as "quodlibet": two programs of one interpreter are two names, and the
// interpreter's own name is no one's. Without a process that runs the declared interpreter, what the client
// says of its application names it, its desktop entry included.
TEST(ProgrammeSon, UnProgrammeDUnInterpreteurPorteLeNomDeSonProcessus) {
    AuralinTests::DossierTemporaire dossier;
    const std::vector<std::string> attente{"-c", "import time; time.sleep(600)"};
    const auto enPython = [&](const std::string& commande) {
        auto arguments = attente;
        arguments.insert(arguments.begin(), commande);
        return std::make_unique<Processus>(arguments);
    };
    const auto lecteur = enPython(AuralinTests::sousLeNom(dossier.chemin(), "quodlibet", "/usr/bin/python3"));
    const auto outil = enPython(AuralinTests::sousLeNom(dossier.chemin(), "outil", "/usr/bin/python3"));
    const auto nu = enPython("python3");
    // Under the player's name, but not the interpreter it declares.
    std::filesystem::create_directory(dossier.chemin() / "autre");
    Processus dormeur({AuralinTests::sousLeNom(dossier.chemin() / "autre", "quodlibet", "/bin/sleep"), "600"});
    const auto python = executableDe(lecteur->pid());
    ASSERT_TRUE(python.starts_with("python3")) << python;

    struct Cas {
        const char* quoi;
        std::string binaire;
        pid_t pid;
        const char* idApp;
        const char* icone;
        const char* attendu;
    };
    const Cas cas[] = {
        {"un script sous le nom du lecteur", python, lecteur->pid(), nullptr, nullptr, "quodlibet"},
        {"un autre script du même interpréteur", python, outil->pid(), nullptr, nullptr, "outil"},
        {"l'interpréteur sous son propre nom", python, nu->pid(), nullptr, nullptr, ""},
        {"l'interpréteur, par son entrée de bureau", python, nu->pid(), nullptr, "io.github.quodlibet.QuodLibet",
         "io.github.quodlibet.QuodLibet"},
        {"un pid qui ne fait pas tourner l'interpréteur", python, dormeur.pid(), nullptr, nullptr, ""},
        {"sans pid, par son application.id", python, 0, "org.gnome.Lollypop", "lollypop", "org.gnome.Lollypop"},
        {"un exécutable qui n'est pas un interpréteur", "rhythmbox", 0, nullptr, "org.gnome.Rhythmbox3",
         "rhythmbox"},
        {"rien de déclaré", "", 0, nullptr, "quodlibet", ""},
    };
    for (const auto& essai : cas) {
        const std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> proprietes(pa_proplist_new(),
                                                                                   pa_proplist_free);
        pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_PROCESS_BINARY, essai.binaire.c_str());
        if (essai.pid != 0)
            pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_PROCESS_ID, std::to_string(essai.pid).c_str());
        if (essai.idApp) pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_ID, essai.idApp);
        if (essai.icone) pa_proplist_sets(proprietes.get(), PA_PROP_APPLICATION_ICON_NAME, essai.icone);
        const pa_client_info client{20, "lecteur", PA_INVALID_INDEX, "protocol-native.c", proprietes.get()};
        EXPECT_EQ(RequetesPulse::clientDe(client).identite, essai.attendu) << essai.quoi;
        pa_sink_input_info flux{};
        flux.index = 30;
        flux.client = 20;
        flux.proplist = proprietes.get();
        EXPECT_EQ(RequetesPulse::fluxDe(flux).identite, essai.attendu) << essai.quoi;
    }
}

TEST(ProgrammeSon, LesInterpreteursSeReconnaissentAToutesLeursVersions) {
    for (const auto* nom : {"python3.11", "python3", "python", "perl5.36.0", "ruby3.1", "node", "nodejs", "gjs",
                            "gjs-console", "java", "lua5.4"})
        EXPECT_TRUE(estUnInterpreteur(nom)) << nom;
    for (const auto* nom : {"quodlibet", "rhythmbox", "mpv", "sh", "bash", "pythonista", "3.11", ""})
        EXPECT_FALSE(estUnInterpreteur(nom)) << nom;
}

} // namespace
