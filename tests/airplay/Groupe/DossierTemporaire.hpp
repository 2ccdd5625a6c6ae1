#pragma once
// A state folder of the test's own, removed with everything in it afterwards, and the whole text of a file.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace AuralinAirPlay::Tests {

class DossierTemporaire {
public:
    DossierTemporaire() {
        std::string modele = (std::filesystem::temp_directory_path() / "auralin-memoire-XXXXXX").string();
        chemin_ = ::mkdtemp(modele.data());
    }
    ~DossierTemporaire() { std::filesystem::remove_all(chemin_); }
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;

    const std::filesystem::path& chemin() const noexcept { return chemin_; }

private:
    std::filesystem::path chemin_;
};

// None when the file cannot be opened.
inline std::optional<std::string> contenu(const std::filesystem::path& fichier) {
    std::ifstream flux(fichier, std::ios::binary);
    if (!flux) return std::nullopt;
    std::ostringstream texte;
    texte << flux.rdbuf();
    return texte.str();
}

} // namespace AuralinAirPlay::Tests
