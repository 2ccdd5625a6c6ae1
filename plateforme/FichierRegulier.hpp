#pragma once
// Reading a small file whole, the one way for every file the program reads from a folder a person or another
// program can write to (the settings, the state kept between runs, the autostart entry, a player's artwork):
// the open never blocks (a FIFO without a writer or a device would otherwise wait forever), no symbolic link
// is followed, only a regular file is read, and never past a size cap (a link to /dev/zero, a sparse file).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace AuralinPlateforme {

// Where a symbolic link is refused. The program's own files refuse one as their last component only: the
// user's folders above them may be links of the user's own making. A path that another program names refuses
// a link anywhere on it, so that a linked folder cannot lead the read to a private file.
enum class LiensRefuses { dernierElement, cheminEntier };

enum class RefusFichier { absent, lienSymbolique, pasFichierOrdinaire, tropGrand, illisible };

struct FichierLu {
    // The whole content; none when the file was refused.
    std::optional<std::string> contenu;
    RefusFichier refus = RefusFichier::illisible;
    // The errno behind the refusal (ENOENT or ENOTDIR for `absent`, ELOOP for a link, EFBIG when too large).
    int numero = 0;
    // The size the file gave, for `tropGrand`.
    std::uintmax_t taille = 0;

    // Why it was refused, for a log line: "lien symbolique refusé", "pas un fichier ordinaire",
    // "trop grand (52428800 octets)" or the system's words.
    std::string raison() const;
};

// `chemin` read whole when it is a regular file of at most `tailleMaximale` bytes. A file growing while it is
// read is cut at the size it had when opened.
FichierLu litFichierRegulier(const std::filesystem::path& chemin, std::size_t tailleMaximale,
                             LiensRefuses liens = LiensRefuses::dernierElement);

namespace interne {
// The walk used where the kernel refuses openat2 (older than 5.6, or a sandbox that filters it): each
// component of the absolute `chemin` opened from its folder without following a link. A descriptor opened
// for reading without blocking, or -1 with errno set.
int ouvreSansLienParEtapes(const std::filesystem::path& chemin);
} // namespace interne

} // namespace AuralinPlateforme
