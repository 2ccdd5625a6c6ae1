#pragma once
// Where a verified update may go. Only a copy the user owns is replaced: the AppImage the program runs from,
// or a copy under ~/.local. A file a package manager owns (`dpkg -S` knows it) is never touched, nor any
// other file: the verified artifact is then left in a folder of the user's, and the user is told where.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace Auralin {

struct CibleInstallation {
    enum class Genre { copieUtilisateur, paquet, autre };
    Genre genre;
    std::filesystem::path chemin; // the program's file
};

// `programme`: the running program's file; `appImage`: the AppImage it runs from ($APPIMAGE), if any.
CibleInstallation cibleInstallation(const std::filesystem::path& programme,
                                    const std::optional<std::filesystem::path>& appImage,
                                    const std::filesystem::path& dossierPersonnel,
                                    const std::function<bool(const std::filesystem::path&)>& possedeParUnPaquet);

// Whether `dpkg -S` names a package owning `fichier`; false when dpkg cannot run.
bool possedeParDpkg(const std::filesystem::path& fichier);

struct ResultatInstallation {
    bool remplace;                 // the program's copy was replaced
    std::filesystem::path chemin;  // the new program, or where the verified artifact waits
    bool paquet = false;           // not replaced because a package manager owns the program's copy
};

// Writes the verified `artefact`: over the program's copy when the user owns it (atomically, executable),
// otherwise as `depot` / `nom`. Throws ErreurMiseAJour (domain "installation") when it cannot be written.
ResultatInstallation installe(std::span<const std::uint8_t> artefact, const CibleInstallation& cible,
                              const std::filesystem::path& depot, const std::string& nom);

} // namespace Auralin
