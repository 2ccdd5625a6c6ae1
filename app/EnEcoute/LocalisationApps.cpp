/*
 * Builds the list of data folders from the environment at each call, then probes it for the app's
 * desktop entries. The first regular file found wins, so an earlier entry id in any folder beats a
 * later id in the first folder.
 */
#include "app/EnEcoute/LocalisationApps.hpp"

#include "plateforme/DossierXdg.hpp"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace Auralin {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> dossiersDonnees() {
    std::vector<fs::path> dossiers{AuralinPlateforme::dossierXdg("XDG_DATA_HOME", ".local/share")};
    const char* liste = std::getenv("XDG_DATA_DIRS");
    std::string texte = liste && *liste ? liste : "/usr/local/share:/usr/share";
    // With "/a:/b" the starts are 0 and 3, then 6 passes the size 5 and ends the loop. Empty
    // pieces are not absolute, so they drop out.
    for (std::size_t debut = 0; debut <= texte.size();) {
        auto fin = texte.find(':', debut);
        if (fin == std::string::npos) fin = texte.size();
        const fs::path dossier = texte.substr(debut, fin - debut);
        if (dossier.is_absolute()) dossiers.push_back(dossier);
        debut = fin + 1;
    }
    return dossiers;
}

} // namespace

std::optional<fs::path> emplacement(AppEnEcoute app, const TableIdentites& table) {
    const auto dossiers = dossiersDonnees();
    for (const auto& id : table.de(app).entreesBureau)
        for (const auto& dossier : dossiers) {
            auto chemin = dossier / "applications" / (id + ".desktop");
            std::error_code erreur;
            // The error code keeps a missing or unreadable folder from throwing: the search moves
            // on.
            if (fs::is_regular_file(chemin, erreur)) return chemin;
        }
    return std::nullopt;
}

} // namespace Auralin
