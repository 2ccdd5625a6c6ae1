// A test's process that dies leaves nothing behind: a stand-in test (programmes/TestAbandonne.cpp) starts
// real peers and is killed or aborts, and within a bound, looked at again and again, none of its processes,
// peer folders or network namespaces remain. What it left is read here from the system itself: the processes
// that carry its mark, those its peer folders recorded, those inside its namespaces.

#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using AuralinTests::Processus;

namespace {

namespace fs = std::filesystem;

std::string lis(const fs::path& fichier) {
    std::ifstream entree(fichier, std::ios::binary);
    return {std::istreambuf_iterator<char>(entree), {}};
}

// A process as it was seen: still the same one when its pid names the same program, and not a zombie.
struct Vu {
    pid_t pid;
    std::string nom;
    bool operator<(const Vu& autre) const { return pid < autre.pid; }
};

std::string nomDe(pid_t pid) {
    auto nom = lis("/proc/" + std::to_string(pid) + "/comm");
    if (!nom.empty()) nom.pop_back();
    return nom;
}

bool enVie(const Vu& vu) {
    const auto stat = lis("/proc/" + std::to_string(vu.pid) + "/stat");
    const auto fin = stat.rfind(") ");
    return fin != std::string::npos && stat[fin + 2] != 'Z' && nomDe(vu.pid) == vu.nom;
}

// What the stand-in test with that mark has running or made: processes that carry its mark, peer folders
// marked with it and the processes and namespaces they name.
struct Traces {
    std::set<Vu> processus;
    std::set<fs::path> dossiers;
    std::set<std::string> espaces;

    bool vides() const { return processus.empty() && dossiers.empty() && espaces.empty(); }
    bool contient(const std::string& nom) const {
        for (const auto& vu : processus)
            if (vu.nom == nom) return true;
        return false;
    }
};

Traces traces(const std::string& marque) {
    Traces vues;
    const std::string cle = "AURALIN_GARDE=" + marque;
    for (const auto& entree : fs::directory_iterator("/proc")) {
        const auto nom = entree.path().filename().string();
        if (nom.find_first_not_of("0123456789") != std::string::npos) continue;
        // Its variables, each ended by a NUL.
        const auto environnement = '\0' + lis(entree.path() / "environ");
        if (environnement.find('\0' + cle + '\0') == std::string::npos) continue;
        const auto pid = static_cast<pid_t>(std::stoi(nom));
        const Vu vu{pid, nomDe(pid)};
        if (enVie(vu)) vues.processus.insert(vu);
    }
    for (const auto& entree : fs::directory_iterator("/tmp")) {
        if (!entree.path().filename().string().starts_with("auralin-")) continue;
        if (lis(entree.path() / "garde").find(cle + "\n") == std::string::npos) continue;
        vues.dossiers.insert(entree.path());
        std::ifstream pids(entree.path() / "pids");
        Vu vu{};
        while (pids >> vu.pid >> vu.nom)
            if (enVie(vu)) vues.processus.insert(vu);
        auto espace = lis(entree.path() / "netns");
        if (espace.empty()) continue;
        espace.pop_back();
        vues.espaces.insert(espace);
        for (const auto& processus : fs::directory_iterator("/proc")) {
            std::error_code erreur;
            if (fs::equivalent(processus.path() / "ns" / "net", "/run/netns/" + espace, erreur)) {
                const auto pid = static_cast<pid_t>(std::stoi(processus.path().filename().string()));
                const Vu dedans{pid, nomDe(pid)};
                if (enVie(dedans)) vues.processus.insert(dedans);
            }
        }
    }
    return vues;
}

// What of `avant` still runs or stays: its processes, and the folders and namespaces of the mark.
Traces restes(const std::string& marque, const Traces& avant) {
    auto encore = traces(marque);
    for (const auto& vu : avant.processus)
        if (enVie(vu)) encore.processus.insert(vu);
    for (const auto& espace : avant.espaces)
        if (fs::exists("/run/netns/" + espace)) encore.espaces.insert(espace);
    return encore;
}

std::string decrit(const Traces& vues) {
    std::string texte;
    for (const auto& vu : vues.processus)
        texte += vu.nom + " (" + std::to_string(vu.pid) + ") ";
    for (const auto& dossier : vues.dossiers)
        texte += dossier.string() + " ";
    for (const auto& espace : vues.espaces)
        texte += "netns " + espace + " ";
    return texte;
}

enum class Fin { sigkill, abandon };
// Where the stand-in test writes its errors, and its reaper what it stopped: the test's own output, or the
// output that ctest closes once it has killed a test for its time-out.
enum class Sortie { ouverte, fermeeALaFin };

struct Cas {
    const char* nom;
    const char* mode;
    Fin fin;
    Sortie sortie;
};
void PrintTo(const Cas& cas, std::ostream* sortie) {
    *sortie << cas.nom;
}

class FaucheurIntegration : public testing::TestWithParam<Cas> {};

TEST_P(FaucheurIntegration, RienNeResteDUnTestMort) {
    const auto& cas = GetParam();
    Processus test(cas.sortie == Sortie::ouverte
                       ? std::vector<std::string>{AURALIN_TEST_ABANDONNE, cas.mode}
                       : std::vector<std::string>{"sh", "-c", R"(exec "$0" "$1" 2>&1)",
                                                  AURALIN_TEST_ABANDONNE, cas.mode});
    const auto premiere = test.ligne();
    ASSERT_TRUE(premiere.starts_with("marque ")) << premiere;
    const auto marque = premiere.substr(7);

    Traces avant;
    if (std::string(cas.mode) == "pairs") {
        auto ligne = test.ligne();
        while (!ligne.empty() && ligne != "pret")
            ligne = test.ligne();
        ASSERT_EQ(ligne, "pret");
        // `timeout` forks `cat` in its own time, maybe after "pret": looked at again until it is there.
        const auto absent = [&]() -> const char* {
            for (const auto* nom : {"dbus-daemon", "avahi-daemon", "shairport-sync", "pulseaudio", "mpv",
                                    "Xvfb", "sleep", "timeout", "cat"})
                if (!avant.contient(nom)) return nom;
            return nullptr;
        };
        avant = traces(marque);
        for (const auto fin = std::chrono::steady_clock::now() + 60s;
             absent() && std::chrono::steady_clock::now() < fin; avant = traces(marque))
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(absent(), nullptr) << absent() << " absent de " << decrit(avant);
    } else {
        // Killed while its script starts the receiver: its bus runs, and the receiver not yet.
        const auto fin = std::chrono::steady_clock::now() + 60s;
        while (!avant.contient("dbus-daemon") && std::chrono::steady_clock::now() < fin) {
            std::this_thread::sleep_for(20ms);
            avant = traces(marque);
        }
        ASSERT_TRUE(avant.contient("dbus-daemon")) << decrit(avant);
        ASSERT_FALSE(avant.contient("shairport-sync")) << "démarré avant d'être tué : " << decrit(avant);
    }
    ASSERT_FALSE(avant.espaces.empty());

    if (cas.fin == Fin::sigkill)
        test.tue();
    else {
        test.ecris("abandonne");
        EXPECT_EQ(test.attendsFin(60s), 128 + SIGABRT);
    }

    // Its reaper needs well under a second on an idle machine; the bound is for a busy one.
    Traces encore = restes(marque, avant);
    for (const auto fin = std::chrono::steady_clock::now() + 60s;
         !encore.vides() && std::chrono::steady_clock::now() < fin; encore = restes(marque, avant))
        std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(encore.vides()) << "restent : " << decrit(encore);
}

INSTANTIATE_TEST_SUITE_P(
    Fins, FaucheurIntegration,
    testing::Values(Cas{"tueAuDelaiDeCtest", "pairs", Fin::sigkill, Sortie::fermeeALaFin},
                    Cas{"abandonneAvecSesPairs", "pairs", Fin::abandon, Sortie::ouverte},
                    Cas{"tuePendantLeDemarrageDUnPair", "demarrage", Fin::sigkill, Sortie::ouverte}),
    [](const testing::TestParamInfo<Cas>& info) { return std::string(info.param.nom); });

} // namespace
