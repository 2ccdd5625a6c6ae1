#pragma once
// Starts the AirPlay 2 test receiver (tests/pairs/airplay2/recepteur.py) on a free loopback port, with the
// fault modes a test asks for, and gives back the events it printed once it is stopped. The receiver ends
// when its standard input closes, so it never outlives the test process. Its output is read as it comes:
// a receiver that logs every audio packet would otherwise fill the pipe and stall.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class RecepteurAirPlay2 {
public:
    explicit RecepteurAirPlay2(std::vector<std::string> options = {}) {
        const char* racine = std::getenv("AURALIN_RACINE");
        if (racine == nullptr) throw std::runtime_error("AURALIN_RACINE absent");
        std::vector<std::string> arguments{"/usr/bin/python3",
                                           std::string(racine) + "/tests/pairs/airplay2/recepteur.py"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int entree[2];
        int sortie[2];
        // Close-on-exec: a second receiver must not inherit the first one's pipes and keep its input open.
        if (pipe2(entree, O_CLOEXEC) != 0 || pipe2(sortie, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, entree[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, sortie[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, entree[1]);
        posix_spawn_file_actions_addclose(&actions, sortie[0]);
        const int resultat = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(entree[0]);
        close(sortie[1]);
        entree_ = entree[1];
        sortie_ = fdopen(sortie[0], "r");
        if (resultat != 0) throw std::runtime_error("posix_spawn");
        const std::string premiere = ligne();
        if (premiere.rfind("PORT ", 0) != 0) throw std::runtime_error("le récepteur n'a pas donné son port");
        port_ = static_cast<std::uint16_t>(std::stoi(premiere.substr(5)));
        lecteur_ = std::thread([this] {
            for (std::string l = ligne(); !l.empty(); l = ligne()) {
                const auto arrivee = std::chrono::steady_clock::now();
                std::lock_guard verrou(garde_);
                evenements_.push_back(l);
                arrivees_.push_back(arrivee);
            }
        });
    }

    RecepteurAirPlay2(const RecepteurAirPlay2&) = delete;
    RecepteurAirPlay2& operator=(const RecepteurAirPlay2&) = delete;
    ~RecepteurAirPlay2() { arrete(); }

    std::uint16_t port() const noexcept { return port_; }

    // Stops the receiver and gives every event line it printed, in order.
    std::vector<std::string> arrete() {
        if (entree_ >= 0) {
            close(entree_);
            entree_ = -1;
            lecteur_.join();
            fclose(sortie_);
            int statut = 0;
            waitpid(pid_, &statut, 0);
        }
        std::lock_guard verrou(garde_);
        return evenements_;
    }

    // When the first event line that `choisit` takes was read; none before one comes.
    template <typename Choix> std::optional<std::chrono::steady_clock::time_point> arrivee(Choix choisit) {
        std::lock_guard verrou(garde_);
        for (std::size_t i = 0; i < evenements_.size(); ++i)
            if (choisit(evenements_[i])) return arrivees_[i];
        return std::nullopt;
    }

private:
    std::string ligne() {
        std::string texte;
        for (int c = std::fgetc(sortie_); c != EOF && c != '\n'; c = std::fgetc(sortie_))
            texte += static_cast<char>(c);
        return texte;
    }

    pid_t pid_ = -1;
    int entree_ = -1;
    FILE* sortie_ = nullptr;
    std::uint16_t port_ = 0;
    std::mutex garde_;
    std::vector<std::string> evenements_;
    std::vector<std::chrono::steady_clock::time_point> arrivees_;
    std::thread lecteur_;
};
