#pragma once
// The scripted MPRIS player (tests/pairs/mpris/lecteur.py) on the tests' private bus: orders go as JSON lines,
// each acknowledged before `ordonne` returns; the Player methods it was called with are kept in order.

#include "tests/commun/Processus.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace AuralinTests {

// The bus name the tests' scripted player takes unless a test needs another.
inline constexpr const char* nomFaux = "org.mpris.MediaPlayer2.auralinfaux";

class LecteurFaux {
public:
    explicit LecteurFaux(const std::string& nom, bool imposteur = false)
        : processus_(arguments(nom, imposteur)) {
        const auto pret = processus_.ligne();
        if (!pret.starts_with("pret ")) throw std::runtime_error("le lecteur de test ne démarre pas : " + pret);
        unique_ = pret.substr(5);
    }

    // The connection's unique name (":1.7").
    const std::string& unique() const { return unique_; }
    pid_t pid() const noexcept { return processus_.pid(); }

    void ordonne(const nlohmann::json& ordre) {
        processus_.ecris(ordre.dump());
        for (auto ligne = processus_.ligne(); ligne != "fait"; ligne = processus_.ligne()) {
            if (ligne.empty()) throw std::runtime_error("le lecteur de test s'est arrêté");
            note(ligne);
        }
    }

    // The methods called so far ("Pause"…), read up to the acknowledgement of a no-op order.
    std::vector<std::string> appels() {
        ordonne(nlohmann::json::object());
        return appels_;
    }

private:
    static std::vector<std::string> arguments(const std::string& nom, bool imposteur) {
        const char* racine = std::getenv("AURALIN_RACINE");
        std::vector<std::string> liste{"/usr/bin/python3",
                                       std::string(racine ? racine : ".") + "/tests/pairs/mpris/lecteur.py", nom};
        if (imposteur) liste.push_back("--imposteur");
        return liste;
    }

    void note(const std::string& ligne) {
        if (ligne.starts_with("appel ")) appels_.push_back(ligne.substr(6));
    }

    Processus processus_;
    std::string unique_;
    std::vector<std::string> appels_;
};

} // namespace AuralinTests
