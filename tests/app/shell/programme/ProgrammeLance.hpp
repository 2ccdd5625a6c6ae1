#pragma once
// The real program, started by a test as a user's desktop would start it, with folders of its own (cache,
// settings, state, runtime) under one temporary folder: the test reads its application log, sends it
// signals and waits for its exit status. Stopped by SIGKILL, by its pid, when the object goes while it
// still runs, and with the test's process however that ends (tests/commun/Faucheur.hpp).

#include "tests/app/shell/DossierTemporaire.hpp"
#include "tests/commun/Faucheur.hpp"
#include "tests/commun/FinEnfant.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace AuralinTests {

class ProgrammeLance {
public:
    // `devant`: a command that runs the program (an `unshare` for instance); `environnement` is added to the
    // test's own, after the private folders. `terminalLu`: what the program writes to its standard error
    // goes to a file that `terminal()` reads, instead of the test's own. `fermes`: standard descriptors the
    // program starts with closed, as a shell's `2>&-` leaves them.
    explicit ProgrammeLance(const std::vector<std::string>& devant = {},
                            const std::map<std::string, std::string>& environnement = {},
                            bool terminalLu = false, const std::vector<int>& fermes = {}) {
        assureLeFaucheur();
        const auto& racine = dossier_.chemin();
        ::mkdir((racine / "execution").c_str(), 0700);
        std::map<std::string, std::string> variables;
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string texte = *v;
            const auto egal = texte.find('=');
            if (egal != std::string::npos) variables[texte.substr(0, egal)] = texte.substr(egal + 1);
        }
        variables["HOME"] = racine.string();
        variables["XDG_CACHE_HOME"] = (racine / "cache").string();
        variables["XDG_CONFIG_HOME"] = (racine / "config").string();
        variables["XDG_STATE_HOME"] = (racine / "etat").string();
        variables["XDG_RUNTIME_DIR"] = (racine / "execution").string();
        // The test's own sanitizers would report the program's allocations kept to its exit as leaks.
        variables["ASAN_OPTIONS"] = "detect_leaks=0";
        for (const auto& [nom, valeur] : environnement)
            variables[nom] = valeur;
        std::vector<std::string> textes;
        for (const auto& [nom, valeur] : variables)
            textes.push_back(nom + "=" + valeur);
        std::vector<char*> envp;
        for (auto& texte : textes)
            envp.push_back(texte.data());
        envp.push_back(nullptr);

        std::vector<std::string> arguments = devant;
        arguments.emplace_back(AURALIN_PROGRAMME);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (terminalLu)
            ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (racine / "terminal.txt").c_str(),
                                               O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (const int descripteur : fermes)
            ::posix_spawn_file_actions_addclose(&actions, descripteur);
        const int echec = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        if (echec != 0) throw std::runtime_error("le programme ne se lance pas");
    }

    ~ProgrammeLance() {
        if (!statut_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgrammeLance(const ProgrammeLance&) = delete;
    ProgrammeLance& operator=(const ProgrammeLance&) = delete;

    pid_t pid() const noexcept { return pid_; }
    std::filesystem::path journal() const { return dossier_.chemin() / "cache" / "auralin" / "auralin.log"; }
    std::filesystem::path journalSDK() const { return dossier_.chemin() / "cache" / "auralin" / "sdk.log"; }

    // What the program wrote to its standard error, when the test reads it.
    std::string terminal() const {
        std::ifstream fichier(dossier_.chemin() / "terminal.txt");
        return std::string(std::istreambuf_iterator<char>(fichier), {});
    }

    // The application log's messages, without their time.
    std::vector<std::string> lignes() const {
        std::vector<std::string> messages;
        std::ifstream fichier(journal());
        for (std::string ligne; std::getline(fichier, ligne);)
            messages.push_back(ligne.size() > 13 ? ligne.substr(13) : ligne);
        return messages;
    }
    std::string texte() const {
        std::string tout;
        for (const auto& ligne : lignes())
            tout += ligne + "\n";
        return tout;
    }

    // Waits (in real time, `delai` at most) for a message that starts with `debut`.
    bool attendsLigne(const std::string& debut, std::chrono::seconds delai = std::chrono::seconds(30)) {
        return attends(delai, [&] {
            for (const auto& ligne : lignes())
                if (ligne.starts_with(debut)) return true;
            return false;
        });
    }

    void signal(int numero) const { ::kill(pid_, numero); }

    // The exit status (128 + the signal for a signal's death), or none when it still runs after `delai`.
    std::optional<int> attendsFin(std::chrono::seconds delai = std::chrono::seconds(30)) {
        if (!statut_) statut_ = attendsFinDe(pid_, delai);
        return statut_;
    }

    template <typename Condition> static bool attends(std::chrono::seconds delai, Condition condition) {
        const auto fin = std::chrono::steady_clock::now() + delai;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= fin) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    DossierTemporaire dossier_;
    pid_t pid_ = 0;
    std::optional<int> statut_;
};

} // namespace AuralinTests
