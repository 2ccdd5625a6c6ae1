#include "plateforme/FichierRegulier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace AuralinPlateforme {

std::optional<std::vector<std::uint8_t>> litFichierRegulier(const std::filesystem::path& chemin,
                                                            std::size_t tailleMaximale) {
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait forever.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Fermeture {
        int fd;
        ~Fermeture() { ::close(fd); }
    } fermeture{fd};
    struct stat etat {};
    if (::fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode) || etat.st_size < 0 ||
        static_cast<std::uintmax_t>(etat.st_size) > tailleMaximale)
        return std::nullopt;
    std::vector<std::uint8_t> contenu(static_cast<std::size_t>(etat.st_size));
    std::size_t lus = 0;
    // At most the size seen, so that a file growing meanwhile never passes the cap; a shorter one is cut.
    while (lus < contenu.size()) {
        const auto n = ::read(fd, contenu.data() + lus, contenu.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        lus += static_cast<std::size_t>(n);
    }
    contenu.resize(lus);
    return contenu;
}

} // namespace AuralinPlateforme
