#pragma once
// A real peer for a test, started by a script of outils/, most often inside a network namespace of its own:
// the constructor runs `script start ARGUMENTS`, reads the KEY=value lines it prints and, when they name a
// namespace NETNS, moves the calling thread into it, so that sockets the test opens afterwards, and threads
// and processes it starts afterwards, reach the peer on 127.0.0.1. The destructor brings the thread back and
// runs `script stop DOSSIER`. Needs root.

#include "tests/commun/CommandeShell.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace AuralinTests {

class PairEnEspace {
public:
    explicit PairEnEspace(std::string script, const std::string& arguments = "") : script_(std::move(script)) {
        std::string sortie;
        const bool demarre = executeShell(chemin() + " start " + arguments + " 2>&1", sortie);
        for (std::size_t debut = 0; debut < sortie.size();) {
            auto fin = sortie.find('\n', debut);
            if (fin == std::string::npos) fin = sortie.size();
            const auto ligne = sortie.substr(debut, fin - debut);
            if (const auto egal = ligne.find('='); egal != std::string::npos)
                valeurs_[ligne.substr(0, egal)] = ligne.substr(egal + 1);
            debut = fin + 1;
        }
        if (!demarre || !valeurs_.contains("DOSSIER")) {
            arrete();
            throw std::runtime_error(script_ + " ne démarre pas : " + sortie);
        }
        if (!valeurs_.contains("NETNS")) return;
        origine_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int cible = ::open(("/run/netns/" + valeurs_.at("NETNS")).c_str(), O_RDONLY | O_CLOEXEC);
        const bool entre = origine_ >= 0 && cible >= 0 && ::setns(cible, CLONE_NEWNET) == 0;
        if (cible >= 0) ::close(cible);
        if (!entre) {
            arrete();
            throw std::runtime_error("impossible d'entrer dans l'espace réseau " + valeurs_.at("NETNS"));
        }
    }

    ~PairEnEspace() { arrete(); }
    PairEnEspace(const PairEnEspace&) = delete;
    PairEnEspace& operator=(const PairEnEspace&) = delete;

    const std::string& valeur(const std::string& cle) const { return valeurs_.at(cle); }

    // Runs `script sousCommande DOSSIER arguments`; false when it fails.
    bool commande(const std::string& sousCommande, const std::string& arguments = "") const {
        std::string sortie;
        return executeShell(
            chemin() + " " + sousCommande + " " + valeurs_.at("DOSSIER") + " " + arguments + " 2>&1", sortie);
    }

private:
    std::string chemin() const {
        const char* racine = std::getenv("AURALIN_RACINE");
        return std::string(racine ? racine : ".") + "/outils/" + script_;
    }

    void arrete() {
        if (origine_ >= 0) {
            ::setns(origine_, CLONE_NEWNET);
            ::close(origine_);
            origine_ = -1;
        }
        if (valeurs_.contains("DOSSIER")) {
            commande("stop");
            valeurs_.erase("DOSSIER");
        }
    }

    std::string script_;
    std::map<std::string, std::string> valeurs_;
    int origine_ = -1;
};

} // namespace AuralinTests
