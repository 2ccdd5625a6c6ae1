// TXT records from any host on the network: one entry a line, "key=value", the first half of the lines for
// the AirPlay announcement and the rest for the AirPlay 1 one. Reading the numbers and computing every
// property of the device record never fails, and a feature word without a comma reads as a plain number.

#include "airplay/Decouverte/DecouverteAppareil.hpp"
#include "airplay/Decouverte/DecouverteEnceinte.hpp"
#include "airplay/Decouverte/DecouverteTXT.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    std::vector<std::string_view> lignes;
    for (std::size_t debut = 0; debut <= texte.size();) {
        const auto fin = std::min(texte.find('\n', debut), texte.size());
        lignes.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    DecouverteAppareil appareil{IdentifiantEnceinte("AA:BB"), "Enceinte", {"10.0.0.2", 7000}, {}, {}, {}, {}};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto ligne = lignes[i];
        const auto egal = ligne.find('=');
        const std::string valeur(egal == std::string_view::npos ? std::string_view() : ligne.substr(egal + 1));
        (i < lignes.size() / 2 ? appareil.txtAirPlay : appareil.txtRaop)[std::string(ligne.substr(0, egal))] = valeur;
        DecouverteTXT::entiers(valeur);
        if (valeur.find(',') == std::string::npos &&
            DecouverteTXT::features(valeur) != DecouverteTXT::hexadecimal(valeur))
            std::abort();
    }
    appareil.modele();
    appareil.statusFlags();
    appareil.formats().retenus();
    appareil.protocoleEnvoi();
    appareil.acces();
    const auto enceintes = DecouverteEnceinte::regroupe({appareil, appareil});
    if (enceintes.empty()) std::abort();
    return 0;
}
