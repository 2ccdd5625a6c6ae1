#include "app/CaptureApp/IdentiteApp.hpp"

#include "app/EnEcoute/TableIdentites.hpp"
#include "fondation/Contient.hpp"

namespace Auralin {

namespace {

// A Flatpak's id is the id of the desktop entry it exports; the other two are declared as such.
bool estUnProgrammeDe(const IdentitesApp& identites, const std::string& identite) {
    return contient(identites.binaires, identite) || contient(identites.idsApplication, identite) ||
           contient(identites.entreesBureau, identite);
}

const TableIdentites& tableIdentites() {
    static const auto table = TableIdentites::standard();
    return table;
}

} // namespace

std::string identiteApp(const AuralinPlateforme::ClientPulse& client) {
    const auto identites = {client.idFlatpak, client.idApp, client.binaire};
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
    // The kernel keeps the first 15 bytes of the name.
    constexpr std::size_t longueurNom = 15;
    for (const auto app : toutesLesAppsEnEcoute)
        for (const auto& binaire : tableIdentites().de(app).binaires)
            if (processus.executable == binaire || processus.nom == binaire.substr(0, longueurNom))
                return true;
    return false;
}

} // namespace Auralin
