#pragma once
// A program a test runs beside it (a record publisher, for instance), with pipes to its standard input and
// output; stopped by SIGTERM, by its pid, when the object goes, and with the test's process however that
// ends (tests/commun/Faucheur.hpp).

#include "tests/commun/Faucheur.hpp"
#include "tests/commun/FinEnfant.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace AuralinTests {

class Processus {
public:
    explicit Processus(const std::vector<std::string>& arguments) {
        assureLeFaucheur();
        int entree[2];
        int sortie[2];
        if (::pipe2(entree, O_CLOEXEC) != 0 || ::pipe2(sortie, O_CLOEXEC) != 0)
            throw std::runtime_error("tubes impossibles");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, entree[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, sortie[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int erreur = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(entree[0]);
        ::close(sortie[1]);
        entree_ = entree[1];
        sortie_ = ::fdopen(sortie[0], "r");
        if (erreur != 0) throw std::runtime_error("impossible de lancer " + arguments.front());
    }

    ~Processus() { arrete(); }
    Processus(const Processus&) = delete;
    pid_t pid() const noexcept { return pid_; }
    Processus& operator=(const Processus&) = delete;

    void ecris(const std::string& ligne) const {
        const auto texte = ligne + "\n";
        if (::write(entree_, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size()))
            throw std::runtime_error("écriture impossible");
    }

    void ecrisOctets(const void* octets, std::size_t taille) const {
        const auto* debut = static_cast<const char*>(octets);
        while (taille > 0) {
            const auto n = ::write(entree_, debut, taille);
            if (n <= 0) throw std::runtime_error("écriture impossible");
            debut += n;
            taille -= static_cast<std::size_t>(n);
        }
    }

    // The next line it writes, without its line feed; empty at its end.
    std::string ligne() const {
        std::string texte;
        for (int c = std::fgetc(sortie_); c != EOF && c != '\n'; c = std::fgetc(sortie_))
            texte += static_cast<char>(c);
        return texte;
    }

    // Its exit status (128 + the signal for a signal's death), or none when it still runs after `delai`.
    std::optional<int> attendsFin(std::chrono::seconds delai) {
        if (pid_ <= 0) return std::nullopt;
        const auto statut = attendsFinDe(pid_, delai);
        if (statut) ferme();
        return statut;
    }

    void arrete() { termine(SIGTERM); }
    // Ends it without a chance to clean up, as a crash would.
    void tue() { termine(SIGKILL); }

private:
    void termine(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        ferme();
    }
    void ferme() {
        pid_ = -1;
        ::close(entree_);
        std::fclose(sortie_);
    }

    pid_t pid_ = -1;
    int entree_ = -1;
    FILE* sortie_ = nullptr;
};

} // namespace AuralinTests
