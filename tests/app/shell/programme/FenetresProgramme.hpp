#pragma once
// The program's windows as the X server shows them, found with xdotool: the panel, its options menu.

#include "tests/commun/PairXvfb.hpp"

#include <sys/types.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace AuralinTests {

struct Fenetre {
    int x = 0, y = 0, largeur = 0, hauteur = 0;
};

// The visible windows of process `pid` on the display.
inline std::vector<Fenetre> fenetresDe(const PairXvfb& xvfb, pid_t pid) {
    std::istringstream ids(xvfb.sortieXdotool("search --onlyvisible --pid " + std::to_string(pid)));
    std::vector<Fenetre> fenetres;
    for (std::string id; ids >> id;) {
        std::istringstream geometrie(xvfb.sortieXdotool("getwindowgeometry --shell " + id));
        Fenetre fenetre;
        for (std::string ligne; std::getline(geometrie, ligne);) {
            const auto egal = ligne.find('=');
            if (egal == std::string::npos) continue;
            const auto cle = ligne.substr(0, egal);
            const int valeur = std::atoi(ligne.c_str() + egal + 1);
            if (cle == "X") fenetre.x = valeur;
            if (cle == "Y") fenetre.y = valeur;
            if (cle == "WIDTH") fenetre.largeur = valeur;
            if (cle == "HEIGHT") fenetre.hauteur = valeur;
        }
        fenetres.push_back(fenetre);
    }
    return fenetres;
}

// The panel while it is open: the largest of them (the options menu opens over it, narrower and shorter),
// once it is taller than 100 points.
inline std::optional<Fenetre> panneauDe(const PairXvfb& xvfb, pid_t pid) {
    std::optional<Fenetre> plusGrande;
    for (const auto& fenetre : fenetresDe(xvfb, pid))
        if (!plusGrande || fenetre.largeur * fenetre.hauteur > plusGrande->largeur * plusGrande->hauteur)
            plusGrande = fenetre;
    if (plusGrande && plusGrande->hauteur > 100) return plusGrande;
    return std::nullopt;
}

} // namespace AuralinTests
