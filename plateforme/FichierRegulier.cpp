/*
 * Reads a whole file into memory after checking, on the open descriptor, that it is a regular file
 * within the size cap. Depending on `liens`, symbolic links are refused along the entire path or
 * at its last element alone. The strict opening asks the kernel through openat2 and, where that
 * call is unavailable, walks the path folder by folder. Failures come back as a `FichierLu`
 * holding a reason and an errno, not as exceptions.
 */
#include "plateforme/FichierRegulier.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace AuralinPlateforme {

namespace {

// O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait forever.
constexpr int ouvertureLecture = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// Sole owner of a descriptor, closed at the end of its scope; a negative number stands for a
// failed opening and is not closed.
class Descripteur {
public:
    explicit Descripteur(int fd) noexcept : fd_(fd) {}
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int fd() const noexcept { return fd_; }
    void remplace(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

int ouvreSansAucunLien(const std::filesystem::path& chemin) {
    open_how comment{};
    // No O_NOFOLLOW is needed here: RESOLVE_NO_SYMLINKS covers the last element as well, and a
    // link met on the way gives ELOOP.
    comment.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    comment.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const auto fd = ::syscall(SYS_openat2, AT_FDCWD, chemin.c_str(), &comment, sizeof comment);
    // ENOSYS comes from a kernel without openat2, and EPERM may come from a seccomp filter that
    // blocks it; both lead to the walk. Other errors are the answer about the path itself.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    return interne::ouvreSansLienParEtapes(chemin);
}

FichierLu refuse(RefusFichier refus, int numero, std::uintmax_t taille = 0) {
    return FichierLu{std::nullopt, refus, numero, taille};
}

// Sorts the errno of either opening: both report a link as ELOOP, so the caller need not know
// which one ran.
FichierLu refusOuverture(int numero) {
    switch (numero) {
    case ENOENT:
    case ENOTDIR:
        return refuse(RefusFichier::absent, numero);
    case ELOOP:
        return refuse(RefusFichier::lienSymbolique, numero);
    default:
        return refuse(RefusFichier::illisible, numero);
    }
}

} // namespace

std::string FichierLu::raison() const {
    switch (refus) {
    case RefusFichier::absent:
        return "fichier absent";
    case RefusFichier::lienSymbolique:
        return "lien symbolique refusé";
    case RefusFichier::pasFichierOrdinaire:
        return "pas un fichier ordinaire";
    case RefusFichier::tropGrand:
        return "trop grand (" + std::to_string(taille) + " octets)";
    case RefusFichier::illisible:
        break;
    }
    return std::system_category().message(numero);
}

namespace interne {

int ouvreSansLienParEtapes(const std::filesystem::path& chemin) {
    std::vector<std::filesystem::path> elements;
    // A trailing slash yields an empty last element, which openat would refuse with ENOENT.
    for (const auto& element : chemin.relative_path())
        if (!element.empty()) elements.push_back(element);
    Descripteur dossier(::open(chemin.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dossier.fd() < 0) return -1;
    // Nothing to walk, as for "/": the folder itself is opened, and `litFichierRegulier` then
    // refuses it as no regular file.
    if (elements.empty()) return ::openat(dossier.fd(), ".", ouvertureLecture);
    // For "/a/b/c" the walk opens "/", "a" and "b" as folders, and "c" is left for the reading at
    // the end. Each step starts from the descriptor of the folder before it, so a folder already
    // passed can be renamed or replaced by a link without diverting the rest.
    for (std::size_t rang = 0; rang + 1 < elements.size(); ++rang) {
        const int suivant =
            ::openat(dossier.fd(), elements[rang].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (suivant < 0) {
            // Kept because fstatat may overwrite errno, which is what the caller reads.
            const int numero = errno;
            // With O_PATH a link opens as itself, then is no folder: it is told as the link it is.
            struct stat etat {};
            errno =
                numero == ENOTDIR &&
                        ::fstatat(dossier.fd(), elements[rang].c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(etat.st_mode)
                    ? ELOOP
                    : numero;
            return -1;
        }
        // Closes the parent, no longer needed once its child is open: the walk holds two
        // descriptors at most, however deep the path.
        dossier.remplace(suivant);
    }
    return ::openat(dossier.fd(), elements.back().c_str(), ouvertureLecture);
}

} // namespace interne

FichierLu litFichierRegulier(const std::filesystem::path& chemin, std::size_t tailleMaximale,
                             LiensRefuses liens) {
    // Outside `cheminEntier`, O_NOFOLLOW concerns the last element alone: links among the parent
    // folders are followed.
    Descripteur fichier(liens == LiensRefuses::cheminEntier ? ouvreSansAucunLien(chemin)
                                                            : ::open(chemin.c_str(), ouvertureLecture));
    if (fichier.fd() < 0) return refusOuverture(errno);
    struct stat etat {};
    // Asked of the descriptor, not of the path, so that the file checked is the file read even if
    // the name changes hands meanwhile.
    if (::fstat(fichier.fd(), &etat) != 0) return refuse(RefusFichier::illisible, errno);
    if (!S_ISREG(etat.st_mode)) return refuse(RefusFichier::pasFichierOrdinaire, 0);
    const auto taille = static_cast<std::uintmax_t>(etat.st_size);
    // The cap is inclusive: with 1000, a file of 1000 bytes is read and one of 1001 refused, its
    // size kept for `raison`.
    if (etat.st_size < 0 || taille > tailleMaximale) return refuse(RefusFichier::tropGrand, EFBIG, taille);
    std::string contenu(static_cast<std::size_t>(taille), '\0');
    std::size_t lus = 0;
    // At most the size seen, so that a file growing meanwhile never passes the cap.
    while (lus < contenu.size()) {
        const auto n = ::read(fichier.fd(), contenu.data() + lus, contenu.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(RefusFichier::illisible, errno);
        // The file shrank since fstat: what was read is kept, and the resize below drops the
        // unused zeros.
        if (n == 0) break;
        lus += static_cast<std::size_t>(n);
    }
    contenu.resize(lus);
    return FichierLu{std::move(contenu)};
}

} // namespace AuralinPlateforme
