#pragma once
// A real AirPlay 1 receiver for a test: starts outils/pair-shairport.sh (shairport-sync with its own avahi
// and system bus, in a network namespace of its own) and moves the calling thread into that namespace, so
// that sockets the test opens afterwards, and threads it starts afterwards, reach the receiver on
// 127.0.0.1. The destructor brings the thread back and stops everything. Needs root.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace AuralinTests {

class PairShairport {
public:
    PairShairport() {
        std::string sortie;
        const int statut = execute(script() + " start 2>&1", sortie);
        for (std::size_t debut = 0; debut < sortie.size();) {
            auto fin = sortie.find('\n', debut);
            if (fin == std::string::npos) fin = sortie.size();
            const auto ligne = sortie.substr(debut, fin - debut);
            if (const auto egal = ligne.find('='); egal != std::string::npos)
                valeurs_[ligne.substr(0, egal)] = ligne.substr(egal + 1);
            debut = fin + 1;
        }
        if (statut != 0 || !valeurs_.contains("NETNS")) {
            arrete();
            throw std::runtime_error("shairport-sync ne démarre pas : " + sortie);
        }
        origine_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int cible = ::open(("/run/netns/" + valeurs_.at("NETNS")).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entre = origine_ >= 0 && cible >= 0 && ::setns(cible, CLONE_NEWNET) == 0;
        if (cible >= 0) ::close(cible);
        if (!entre) {
            arrete();
            throw std::runtime_error("impossible d'entrer dans l'espace réseau " + valeurs_.at("NETNS"));
        }
    }

    ~PairShairport() { arrete(); }
    PairShairport(const PairShairport&) = delete;
    PairShairport& operator=(const PairShairport&) = delete;

    std::uint16_t port() const { return static_cast<std::uint16_t>(std::stoi(valeurs_.at("PORT"))); }
    // Its stderr at log verbosity 2: every RTSP request and response it handled.
    std::string journal() const { return valeurs_.at("JOURNAL"); }
    // The audio it played, as raw 16-bit stereo PCM.
    std::string sortie() const { return valeurs_.at("SORTIE"); }

private:
    static std::string script() {
        const char* racine = std::getenv("AURALIN_RACINE");
        return std::string(racine ? racine : ".") + "/outils/pair-shairport.sh";
    }

    static int execute(const std::string& commande, std::string& sortie) {
        FILE* tube = ::popen(commande.c_str(), "r");
        if (!tube) return -1;
        std::array<char, 1024> tampon{};
        while (const auto n = std::fread(tampon.data(), 1, tampon.size(), tube))
            sortie.append(tampon.data(), n);
        const int statut = ::pclose(tube);
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    }

    void arrete() {
        if (origine_ >= 0) {
            ::setns(origine_, CLONE_NEWNET);
            ::close(origine_);
            origine_ = -1;
        }
        if (const auto dossier = valeurs_.find("DOSSIER"); dossier != valeurs_.end()) {
            std::string ignoree;
            execute(script() + " stop " + dossier->second + " 2>&1", ignoree);
            valeurs_.erase(dossier);
        }
    }

    std::map<std::string, std::string> valeurs_;
    int origine_ = -1;
};

} // namespace AuralinTests
