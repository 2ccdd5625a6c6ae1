#include "app/EnEcoute/LocalisationApps.hpp"

#include "plateforme/DossierXdg.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace Auralin {

namespace {

namespace fs = std::filesystem;

std::optional<std::int32_t> numero(const std::string& nom) {
    std::int32_t pid = 0;
    const auto [fin, erreur] = std::from_chars(nom.data(), nom.data() + nom.size(), pid);
    if (erreur != std::errc() || fin != nom.data() + nom.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The state letter of /proc/<pid>/stat, after the command name in parentheses (which may hold any byte).
bool estZombie(const fs::path& dossier) {
    std::ifstream fichier(dossier / "stat");
    std::string ligne;
    std::getline(fichier, ligne);
    const auto fin = ligne.rfind(')');
    return fin == std::string::npos || fin + 2 >= ligne.size() || ligne[fin + 2] == 'Z';
}

std::string nomExecutable(const fs::path& dossier) {
    std::error_code erreur;
    auto cible = fs::read_symlink(dossier / "exe", erreur).filename().string();
    if (!erreur) {
        constexpr std::string_view efface = " (deleted)";
        if (cible.ends_with(efface)) cible.resize(cible.size() - efface.size());
        return cible;
    }
    std::ifstream fichier(dossier / "comm");
    std::string commande;
    std::getline(fichier, commande);
    return commande;
}

std::vector<fs::path> dossiersDonnees() {
    std::vector<fs::path> dossiers{AuralinPlateforme::dossierXdg("XDG_DATA_HOME", ".local/share")};
    const char* liste = std::getenv("XDG_DATA_DIRS");
    std::string texte = liste && *liste ? liste : "/usr/local/share:/usr/share";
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

std::optional<std::int32_t> processusOuvert(AppEnEcoute app, const TableIdentites& table) {
    const auto& binaires = table.de(app).binaires;
    std::set<std::int32_t> pids;
    std::error_code erreur;
    for (const auto& entree : fs::directory_iterator("/proc", erreur))
        if (const auto pid = numero(entree.path().filename().string())) pids.insert(*pid);
    for (const auto pid : pids) {
        const fs::path dossier = "/proc/" + std::to_string(pid);
        const auto nom = nomExecutable(dossier);
        if (nom.empty() || std::find(binaires.begin(), binaires.end(), nom) == binaires.end()) continue;
        if (!estZombie(dossier)) return pid;
    }
    return std::nullopt;
}

std::optional<fs::path> emplacement(AppEnEcoute app, const TableIdentites& table) {
    const auto dossiers = dossiersDonnees();
    for (const auto& id : table.de(app).entreesBureau)
        for (const auto& dossier : dossiers) {
            auto chemin = dossier / "applications" / (id + ".desktop");
            std::error_code erreur;
            if (fs::is_regular_file(chemin, erreur)) return chemin;
        }
    return std::nullopt;
}

} // namespace Auralin
