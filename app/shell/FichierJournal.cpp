#include "app/shell/FichierJournal.hpp"

#include "plateforme/FichierAtomique.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace Auralin {

namespace {

constexpr mode_t modeDossier = 0700;
constexpr mode_t modeFichier = 0600;

// A folder left by an earlier run with a wider mode is made private again, the folder itself: through a link
// it would be another folder's mode that changed.
void rendPrive(const std::filesystem::path& dossier) {
    const int descripteur = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descripteur < 0) return;
    ::fchmod(descripteur, modeDossier);
    ::close(descripteur);
}

std::uintmax_t tailleDe(int descripteur) {
    struct stat etat {};
    if (::fstat(descripteur, &etat) != 0) return 0;
    return static_cast<std::uintmax_t>(etat.st_size);
}

} // namespace

FichierJournal::FichierJournal(std::filesystem::path chemin, std::uintmax_t plafond,
                               std::optional<int> descripteurCible) noexcept
    : chemin_(std::move(chemin)), plafond_(plafond), cible_(descripteurCible) {
    try {
        AuralinPlateforme::creeDossiers(chemin_.parent_path(), modeDossier);
        rendPrive(chemin_.parent_path());
    } catch (...) {
        // The open below fails in turn, and says why.
    }
    if (const int numero = ouvre()) {
        try {
            refus_ = numero == ELOOP ? "est un lien symbolique, qui n'est pas suivi"
                                     : "ne s'ouvre pas (" + std::system_category().message(numero) + ")";
        } catch (...) {
            // Without memory for its words, the refusal goes unsaid.
        }
    }
    // A file kept from an earlier run may already be past the cap.
    tourneSiPlein();
}

std::optional<std::string> FichierJournal::refus(std::string_view consequence) const {
    if (!refus_) return std::nullopt;
    return std::string(consequence) + " : " + chemin_.string() + " " + *refus_;
}

FichierJournal::~FichierJournal() {
    if (descripteur_ >= 0 && !cible_) ::close(descripteur_);
}

int FichierJournal::ouvre() noexcept {
    // Never through a link: it would append to, and change the mode of, a file that is not the log.
    const int nouveau =
        ::open(chemin_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, modeFichier);
    if (nouveau < 0) return errno;
    ::fchmod(nouveau, modeFichier);
    if (!cible_) {
        if (descripteur_ >= 0) ::close(descripteur_);
        descripteur_ = nouveau;
        return 0;
    }
    const int numero = ::dup2(nouveau, *cible_) >= 0 ? 0 : errno;
    if (numero == 0) descripteur_ = *cible_;
    ::close(nouveau);
    return numero;
}

void FichierJournal::tourne() noexcept {
    std::error_code erreur;
    std::filesystem::rename(chemin_, std::filesystem::path(chemin_) += ".1", erreur);
    if (erreur) return; // kept appending to the full file rather than losing records
    ouvre();
}

bool FichierJournal::tourneSiPlein() noexcept {
    if (descripteur_ < 0 || tailleDe(descripteur_) < plafond_) return false;
    tourne();
    return true;
}

void FichierJournal::ajoute(std::string_view texte) noexcept {
    if (descripteur_ < 0) return;
    if (tailleDe(descripteur_) + texte.size() > plafond_ && tailleDe(descripteur_) > 0) tourne();
    while (!texte.empty()) {
        const ssize_t ecrits = ::write(descripteur_, texte.data(), texte.size());
        if (ecrits < 0 && errno == EINTR) continue;
        if (ecrits <= 0) return; // that record is lost; the next one tries again
        texte.remove_prefix(static_cast<std::size_t>(ecrits));
    }
}

} // namespace Auralin
