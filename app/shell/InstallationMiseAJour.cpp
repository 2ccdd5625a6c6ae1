/*
 * Decides where an update may be written, then writes it there. cibleInstallation sorts the
 * running program into a package's file, the user's own copy or something else, and installe
 * replaces only the user's copy in place; for the other two it leaves the new file in a separate
 * folder. possedeParDpkg answers the package question by running dpkg.
 */
#include "app/shell/InstallationMiseAJour.hpp"

#include "app/shell/ErreurMiseAJour.hpp"
#include "plateforme/FichierAtomique.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

extern char** environ;

namespace Auralin {

namespace fs = std::filesystem;

namespace {

bool estFichierDeLUtilisateur(const fs::path& chemin) {
    struct stat etat {};
    return ::stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode) && etat.st_uid == ::getuid();
}

// Compares the paths as text, without touching the disk. Under "/home/a/.local",
// "/home/a/.local/bin/x" gives "bin/x" and passes, while "/home/a/.localx" gives "../.localx" and
// does not.
bool estSous(const fs::path& chemin, const fs::path& dossier) {
    const auto relatif = chemin.lexically_normal().lexically_relative(dossier.lexically_normal());
    return !relatif.empty() && *relatif.begin() != "..";
}

} // namespace

CibleInstallation cibleInstallation(const fs::path& programme, const std::optional<fs::path>& appImage,
                                    const fs::path& dossierPersonnel,
                                    const std::function<bool(const fs::path&)>& possedeParUnPaquet) {
    const fs::path chemin = appImage.value_or(programme);
    // Asked first, so a packaged file is never classed as the user's copy, whoever owns it and
    // wherever it lies.
    if (possedeParUnPaquet(chemin)) return {CibleInstallation::Genre::paquet, chemin};
    // An AppImage may lie anywhere. With an empty home folder the test is skipped, as ".local"
    // alone would be a relative path.
    const bool place = appImage.has_value() || (!dossierPersonnel.empty() && estSous(chemin, dossierPersonnel / ".local"));
    if (place && estFichierDeLUtilisateur(chemin)) return {CibleInstallation::Genre::copieUtilisateur, chemin};
    return {CibleInstallation::Genre::autre, chemin};
}

// `dpkg -S` exits with 0 when a package owns the path. Where dpkg cannot be started, the answer is
// false.
bool possedeParDpkg(const fs::path& fichier) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string programme = "dpkg";
    std::string option = "-S";
    std::string chemin = fichier.string();
    char* argv[] = {programme.data(), option.data(), chemin.data(), nullptr};
    pid_t pid = -1;
    const int erreur = ::posix_spawnp(&pid, "dpkg", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (erreur != 0) return false;
    int statut = 0;
    // A signal can interrupt the wait; without the retry, `statut` would still be 0 and read as a
    // successful exit.
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

ResultatInstallation installe(std::span<const std::uint8_t> artefact, const CibleInstallation& cible,
                              const fs::path& depot, const std::string& nom) {
    const std::string_view contenu(reinterpret_cast<const char*>(artefact.data()), artefact.size());
    const bool remplace = cible.genre == CibleInstallation::Genre::copieUtilisateur;
    const fs::path destination = remplace ? cible.chemin : depot / nom;
    try {
        if (!remplace) AuralinPlateforme::creeDossiers(depot, 0700);
        // The new program takes the old one's name in one rename: a crash leaves one or the other, whole.
        AuralinPlateforme::ecrisAtomiquement(destination, contenu, 0700);
    } catch (const std::system_error& erreur) {
        // The system's error number travels on as the code, so callers handle a single error type.
        throw ErreurMiseAJour(std::string("mise à jour non écrite : ") + erreur.what(), "installation",
                              erreur.code().value());
    }
    return {remplace, destination, cible.genre == CibleInstallation::Genre::paquet};
}

} // namespace Auralin
