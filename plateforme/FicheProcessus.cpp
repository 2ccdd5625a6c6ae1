/*
 * Builds a process's record from /proc in several reads, then checks that they concern one
 * process. `lisProcessus` takes the start and name from `litStat` and the file name from
 * `executableDe`, and gives up as soon as one is missing. The check comes last, through the pidfd
 * when there is one, else through a second `litStat`.
 */
#include "plateforme/FicheProcessus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace AuralinPlateforme {

namespace {

std::string cheminProc(std::int32_t pid, const char* fichier) {
    return "/proc/" + std::to_string(pid) + "/" + fichier;
}

struct LigneStat {
    std::uint64_t debut = 0;
    std::string nom;
};

// /proc/<pid>/stat: "pid (name) state ppid …", the start being the 22nd field. The name may hold spaces and
// parentheses; nothing after it does.
std::optional<LigneStat> litStat(std::int32_t pid) {
    const int descripteur = ::open(cheminProc(pid, "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (descripteur < 0) return std::nullopt;
    std::array<char, 4096> tampon{};
    const auto lu = ::read(descripteur, tampon.data(), tampon.size());
    ::close(descripteur);
    if (lu <= 0) return std::nullopt;
    const std::string_view ligne(tampon.data(), static_cast<std::size_t>(lu));
    const auto ouvrante = ligne.find('(');
    // The last parenthesis closes the name: in "7 (a) b) S 1" the name is "a) b".
    const auto fermante = ligne.rfind(')');
    if (ouvrante == std::string_view::npos || fermante == std::string_view::npos || fermante < ouvrante)
        return std::nullopt;
    LigneStat stat{0, std::string(ligne.substr(ouvrante + 1, fermante - ouvrante - 1))};
    auto reste = ligne.substr(fermante + 1);
    // Fields 1 and 2 are already behind, so the count starts at 3, the state; each turn drops the
    // blanks, then one word. The `std::min` calls turn npos into the remaining length, since
    // `remove_prefix` must not pass the end. A line that is too short leaves field 22 empty, which
    // `from_chars` refuses.
    for (int champ = 3; champ <= 22; ++champ) {
        reste.remove_prefix(std::min(reste.find_first_not_of(' '), reste.size()));
        const auto fin = std::min(reste.find(' '), reste.size());
        if (champ == 22) {
            const auto [apres, erreur] = std::from_chars(reste.data(), reste.data() + fin, stat.debut);
            if (erreur != std::errc{} || apres != reste.data() + fin) return std::nullopt;
        }
        reste.remove_prefix(fin);
    }
    return stat;
}

// A pidfd becomes readable once its process has ended.
bool aFini(int pidfd) {
    pollfd attente{pidfd, POLLIN, 0};
    // A zero timeout makes this a plain look. A poll that fails returns -1 and counts as ended, so
    // the record is dropped rather than believed.
    return ::poll(&attente, 1, 0) != 0;
}

} // namespace

std::string executableDe(std::int32_t pid) {
    std::array<char, 4096> chemin{};
    const auto longueur = ::readlink(cheminProc(pid, "exe").c_str(), chemin.data(), chemin.size());
    // readlink cuts a long target without saying so: a result that fills the buffer may be
    // incomplete and is treated as unreadable.
    if (longueur <= 0 || static_cast<std::size_t>(longueur) == chemin.size()) return {};
    std::string_view nom(chemin.data(), static_cast<std::size_t>(longueur));
    constexpr std::string_view remplace = " (deleted)";
    if (nom.ends_with(remplace)) nom.remove_suffix(remplace.size());
    // "/usr/bin/lecteur (deleted)" gives "lecteur". Without a slash, npos + 1 is 0 and the whole
    // name stays.
    return std::string(nom.substr(nom.rfind('/') + 1));
}

std::optional<FicheProcessus> lisProcessus(std::int32_t pid, int pidfd) {
    if (pid <= 0) return std::nullopt;
    const auto stat = litStat(pid);
    if (!stat) return std::nullopt;
    FicheProcessus fiche{pid, stat->debut, stat->nom, executableDe(pid)};
    if (fiche.executable.empty()) return std::nullopt;
    if (pidfd >= 0) {
        if (aFini(pidfd)) return std::nullopt;
    } else if (const auto encore = litStat(pid); !encore || encore->debut != fiche.debut) {
        return std::nullopt;
    }
    return fiche;
}

} // namespace AuralinPlateforme
