#include "plateforme/DemarrageXdg.hpp"

#include "plateforme/DossierXdg.hpp"
#include "plateforme/EntreeBureau.hpp"
#include "plateforme/ErreurDemarrage.hpp"
#include "plateforme/FichierAtomique.hpp"
#include "plateforme/FichierRegulier.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace AuralinPlateforme {

namespace {

constexpr const char* nomEntree = "auralin.desktop";
// The key that tells our entries from those the user or the desktop wrote.
constexpr const char* cleAuralin = "X-Auralin-Inscription";
// Larger than any entry we write: a bigger file is not ours.
constexpr std::size_t tailleMax = 64 * 1024;

std::filesystem::path fichierUtilisateur() {
    return dossierXdg("XDG_CONFIG_HOME", ".config") / "autostart" / nomEntree;
}

// The system-wide entry that the desktop would run when the user has none, if there is one.
std::optional<std::filesystem::path> fichierSysteme() {
    const char* variable = std::getenv("XDG_CONFIG_DIRS");
    std::string_view dossiers = variable != nullptr && *variable != '\0' ? variable : "/etc/xdg";
    while (!dossiers.empty()) {
        const auto fin = dossiers.find(':');
        const std::filesystem::path dossier(dossiers.substr(0, fin));
        dossiers = fin == std::string_view::npos ? std::string_view() : dossiers.substr(fin + 1);
        if (!dossier.is_absolute()) continue;
        const auto fichier = dossier / "autostart" / nomEntree;
        if (::access(fichier.c_str(), F_OK) == 0) return fichier;
    }
    return std::nullopt;
}

ErreurDemarrage erreur(int code, const std::string& quoi) {
    return ErreurDemarrage(code, quoi + " : " + std::system_category().message(code));
}

// An entry's text, never waiting on a FIFO nor following a link; a bigger file than any entry is not ours.
FichierLu lis(const std::filesystem::path& fichier) {
    return litFichierRegulier(fichier, tailleMax);
}

ErreurDemarrage erreurLecture(const FichierLu& lu, const std::filesystem::path& fichier) {
    // Something else than a regular file has no errno of its own: it is told as a folder would be.
    return ErreurDemarrage(lu.numero != 0 ? lu.numero : EISDIR,
                           "lecture de " + fichier.string() + " : " + lu.raison());
}

bool vraie(const std::optional<std::string>& valeur, std::string_view oui) {
    return valeur == oui || valeur == "1";
}

bool estNotre(const std::string& contenu) {
    return valeurEntree(contenu, cleAuralin) == "true";
}

// Whether the desktop runs an entry: not hidden, not switched off by GNOME's startup settings.
bool estActive(const std::string& contenu) {
    const auto gnome = valeurEntree(contenu, "X-GNOME-Autostart-enabled");
    return !vraie(valeurEntree(contenu, "Hidden"), "true") && gnome != "false" && gnome != "0";
}

bool absent(const FichierLu& lu) {
    return !lu.contenu && lu.refus == RefusFichier::absent;
}

} // namespace

DemarrageXdg::DemarrageXdg(std::filesystem::path programme) : programme_(std::move(programme)) {}

std::filesystem::path DemarrageXdg::programmeCourant() {
    std::error_code erreurLien;
    auto chemin = std::filesystem::read_symlink("/proc/self/exe", erreurLien).string();
    if (erreurLien) return {};
    // Once an update has replaced the running copy, the kernel names the old one "<path> (deleted)": the
    // path itself is where the new copy stands.
    constexpr std::string_view remplace = " (deleted)";
    if (chemin.ends_with(remplace)) chemin.resize(chemin.size() - remplace.size());
    return chemin;
}

StatutDemarrage DemarrageXdg::statut() const {
    const auto lu = lis(fichierUtilisateur());
    if (const auto& contenu = lu.contenu)
        return estNotre(*contenu) && estActive(*contenu) ? StatutDemarrage::inscrit
                                                         : StatutDemarrage::nonInscrit;
    if (!absent(lu)) return StatutDemarrage::nonInscrit; // unreadable: nothing we can vouch for
    const auto systeme = fichierSysteme();
    if (!systeme) return StatutDemarrage::nonInscrit;
    const auto contenuSysteme = lis(*systeme).contenu;
    return contenuSysteme && estActive(*contenuSysteme) ? StatutDemarrage::inscrit
                                                        : StatutDemarrage::nonInscrit;
}

void DemarrageXdg::inscris() {
    const auto fichier = fichierUtilisateur();
    const auto lu = lis(fichier);
    if (lu.contenu && !estNotre(*lu.contenu))
        throw erreur(EEXIST, "une entrée qui n'est pas d'Auralin occupe " + fichier.string());
    if (!lu.contenu && !absent(lu)) throw erreurLecture(lu, fichier);
    ecris(false);
}

void DemarrageXdg::retire() {
    const auto fichier = fichierUtilisateur();
    const auto lu = lis(fichier);
    if (lu.contenu && !estNotre(*lu.contenu)) return; // not ours to change
    if (!lu.contenu && !absent(lu)) throw erreurLecture(lu, fichier);
    if (fichierSysteme()) {
        ecris(true);
        return;
    }
    if (lu.contenu && ::unlink(fichier.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw erreur(errno, "suppression de " + fichier.string());
}

void DemarrageXdg::ecris(bool cachee) const {
    const auto exec = argumentExec(programme_.string());
    if (!programme_.is_absolute() || !exec)
        throw erreur(EINVAL, "chemin du programme inutilisable au démarrage : " + programme_.string());
    std::string entree =
        "[Desktop Entry]\nType=Application\nName=Auralin\nExec=" + *exec + "\n" + cleAuralin + "=true\n";
    if (cachee) entree += "Hidden=true\n";
    const auto fichier = fichierUtilisateur();
    try {
        creeDossiers(fichier.parent_path(), 0700);
        ecrisAtomiquement(fichier, entree, 0644);
    } catch (const std::system_error& echec) {
        throw ErreurDemarrage(echec.code().value(), echec.what());
    }
}

} // namespace AuralinPlateforme
