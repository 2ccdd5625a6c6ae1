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

} // namespace

std::string identiteApp(const AuralinPlateforme::ClientPulse& client) {
    static const auto table = TableIdentites::standard();
    const auto identites = {client.idFlatpak, client.idApp, client.binaire};
    for (const auto& identite : identites) {
        if (identite.empty()) continue;
        for (const auto app : toutesLesAppsEnEcoute)
            if (estUnProgrammeDe(table.de(app), identite)) return std::string(valeurBrute(app));
    }
    for (const auto& identite : identites)
        if (!identite.empty()) return identite;
    return {};
}

} // namespace Auralin
