#include "app/CaptureApp/IdentiteApp.hpp"

#include "app/EnEcoute/TableIdentites.hpp"
#include "fondation/Contient.hpp"

#include <algorithm>

namespace Auralin {

namespace {

// Whether `nom` is the executable `binaire` or the name of a process that runs it, which the kernel cuts at
// 15 bytes.
bool porteLeNom(const std::string& nom, const std::string& binaire) {
    constexpr std::size_t longueurNom = 15;
    return nom == binaire || (nom.size() == longueurNom && binaire.starts_with(nom));
}

// A Flatpak's id is the id of the desktop entry it exports; the other two are declared as such.
bool estUnProgrammeDe(const IdentitesApp& identites, const std::string& identite) {
    return std::ranges::any_of(identites.binaires,
                               [&](const std::string& binaire) { return porteLeNom(identite, binaire); }) ||
           contient(identites.idsApplication, identite) || contient(identites.entreesBureau, identite);
}

const TableIdentites& tableIdentites() {
    static const auto table = TableIdentites::standard();
    return table;
}

} // namespace

std::string identiteApp(const AuralinPlateforme::ClientPulse& client) {
    const auto identites = {client.idFlatpak, client.idApp, client.identite};
    for (const auto& identite : identites) {
        if (identite.empty()) continue;
        for (const auto app : toutesLesAppsEnEcoute)
            if (estUnProgrammeDe(tableIdentites().de(app), identite)) return std::string(valeurBrute(app));
    }
    for (const auto& identite : identites)
        if (!identite.empty()) return identite;
    return {};
}

bool estUneAppSuivie(const AuralinPlateforme::FicheProcessus& processus) {
    for (const auto app : toutesLesAppsEnEcoute)
        for (const auto& binaire : tableIdentites().de(app).binaires)
            if (processus.executable == binaire || porteLeNom(processus.nom, binaire)) return true;
    return false;
}

} // namespace Auralin
