/*
 * Replaces a file through a temporary one beside it, and creates missing folders.
 * `ecrisAtomiquement` depends on its order: write and sync the temporary file, rename it, then
 * sync the folder. Failures go through `echoue` as exceptions, and `Temporaire`'s destructor
 * cleans up on the way out.
 */
#include "plateforme/FichierAtomique.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace AuralinPlateforme {

namespace {

[[noreturn]] void echoue(int numero, std::string_view appel, const std::filesystem::path& chemin) {
    throw std::system_error(numero, std::system_category(), std::string(appel) + " " + chemin.string());
}

bool estDossier(const std::filesystem::path& chemin) {
    struct stat etat {};
    return ::stat(chemin.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode);
}

// The folder holding `fichier`: "." for a bare file name.
std::filesystem::path dossierDe(const std::filesystem::path& fichier) {
    return fichier.has_parent_path() ? fichier.parent_path() : std::filesystem::path(".");
}

// A descriptor closed on every path out of the writing, and the temporary file removed unless renamed.
class Temporaire {
public:
    // For "/a/etat" the template is "/a/.etat.XXXXXX". mkostemp writes the chosen name into
    // `chemin_` itself, so `chemin_` must stay declared before `descripteur_`: members are
    // initialized in that order. If it fails, the destructor does not run, and there is no file to
    // remove.
    explicit Temporaire(const std::filesystem::path& fichier)
        : chemin_((dossierDe(fichier) / ("." + fichier.filename().string() + ".XXXXXX")).string()),
          descripteur_(::mkostemp(chemin_.data(), O_CLOEXEC)) {
        if (descripteur_ < 0) echoue(errno, "mkstemp", chemin_);
    }
    ~Temporaire() {
        if (descripteur_ >= 0) ::close(descripteur_);
        if (!renomme_) ::unlink(chemin_.c_str());
    }
    Temporaire(const Temporaire&) = delete;
    Temporaire& operator=(const Temporaire&) = delete;

    void ecris(std::string_view contenu, mode_t mode) {
        // mkostemp creates the file for its owner alone; fchmod then sets `mode` exactly, whatever
        // the umask, before any text is in it.
        if (::fchmod(descripteur_, mode) != 0) echoue(errno, "fchmod", chemin_);
        // A write may take part of the text: the loop goes on with the rest, and starts again when
        // a signal interrupts it.
        while (!contenu.empty()) {
            const ssize_t n = ::write(descripteur_, contenu.data(), contenu.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) echoue(errno, "write", chemin_);
            contenu.remove_prefix(static_cast<std::size_t>(n));
        }
        // The text must be on disk before the rename, or a crash could leave the final name on an
        // incomplete file.
        if (::fsync(descripteur_) != 0) echoue(errno, "fsync", chemin_);
        // The descriptor is given up before the close, so that the destructor does not close the
        // same number again if this one fails: another thread may have received it meanwhile.
        const int descripteur = std::exchange(descripteur_, -1);
        if (::close(descripteur) != 0) echoue(errno, "close", chemin_);
    }

    void renomme(const std::filesystem::path& fichier) {
        if (::rename(chemin_.c_str(), fichier.c_str()) != 0) echoue(errno, "rename", fichier);
        // From here on the temporary name no longer exists, and the destructor must not unlink it.
        renomme_ = true;
    }

private:
    std::string chemin_;
    int descripteur_;
    bool renomme_ = false;
};

// The rename itself reaches the disk only with its folder.
void synchroniseDossier(const std::filesystem::path& dossier) {
    const int descripteur = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descripteur < 0) echoue(errno, "open", dossier);
    const int resultat = ::fsync(descripteur);
    // Kept at once, as the close that follows may change errno.
    const int numero = errno;
    ::close(descripteur);
    if (resultat != 0) echoue(numero, "fsync", dossier);
}

} // namespace

void creeDossiers(const std::filesystem::path& dossier, mode_t mode) {
    if (dossier.empty() || estDossier(dossier)) return;
    // Parents come first: for "/a/b/c" with only "/a" present, the inner call makes "/a/b", then
    // this one makes "c". The root is its own parent, and the second test stops the recursion
    // there.
    if (dossier.has_parent_path() && dossier.parent_path() != dossier) creeDossiers(dossier.parent_path(), mode);
    if (::mkdir(dossier.c_str(), mode) == 0) return;
    const int numero = errno;
    // Another process may have made it meanwhile; anything else in its place is an error.
    if (numero == EEXIST && estDossier(dossier)) return;
    echoue(numero == EEXIST ? ENOTDIR : numero, "mkdir", dossier);
}

void ecrisAtomiquement(const std::filesystem::path& fichier, std::string_view contenu, mode_t mode) {
    Temporaire temporaire(fichier);
    temporaire.ecris(contenu, mode);
    temporaire.renomme(fichier);
    synchroniseDossier(dossierDe(fichier));
}

} // namespace AuralinPlateforme
