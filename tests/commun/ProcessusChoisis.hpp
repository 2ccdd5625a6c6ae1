#pragma once
// Processes that a test starts as it chooses: under a name, with a given pid, many at once.

#include "tests/commun/Processus.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace AuralinTests {

// The path that starts `programme` as `nom`: a link of that name in `dossier`. The kernel names a process
// after the file it was started through (/proc/<pid>/comm), a link included, as a desktop starts a player by
// its own name whatever runs it; its executable stays `programme`.
inline std::string sousLeNom(const std::filesystem::path& dossier, const std::string& nom,
                             const std::string& programme) {
    const auto lien = dossier / nom;
    std::filesystem::create_symlink(programme, lien);
    return lien.string();
}

// A process started with `pid`, free again, as the kernel gives a pid to a new process once the previous one
// was reaped; none when the machine's next pid cannot be set (it takes root) or another process took it
// first.
inline std::unique_ptr<Processus> lanceAvecLePid(pid_t pid, const std::vector<std::string>& arguments) {
    // Started first, the reaper cannot take that pid.
    assureLeFaucheur();
    for (int essai = 0; essai < 20; ++essai) {
        {
            std::ofstream prochain("/proc/sys/kernel/ns_last_pid");
            if (!(prochain << pid - 1 << std::flush)) return nullptr;
        }
        auto processus = std::make_unique<Processus>(arguments);
        if (processus->pid() == pid) return processus;
    }
    return nullptr;
}

// `nombre` processes of `commande` at once (each running `commande 600`), without a descriptor held per
// process; killed and reaped when it goes.
class Troupeau {
public:
    Troupeau(const std::string& commande, int nombre) {
        assureLeFaucheur();
        std::vector<char*> argv{const_cast<char*>(commande.c_str()), const_cast<char*>("600"), nullptr};
        for (int i = 0; i < nombre; ++i) {
            pid_t pid = 0;
            if (::posix_spawn(&pid, commande.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
                termine();
                throw std::runtime_error("impossible de lancer " + commande);
            }
            pids_.push_back(pid);
        }
    }
    ~Troupeau() { termine(); }
    Troupeau(const Troupeau&) = delete;
    Troupeau& operator=(const Troupeau&) = delete;

    const std::vector<pid_t>& pids() const noexcept { return pids_; }

private:
    void termine() {
        for (const auto pid : pids_)
            ::kill(pid, SIGKILL);
        for (const auto pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }

    std::vector<pid_t> pids_;
};

} // namespace AuralinTests
