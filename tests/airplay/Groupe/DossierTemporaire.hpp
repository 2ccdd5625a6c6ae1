#pragma once
// A folder of the test's own, removed with everything in it afterwards, and the whole text of a file.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace AuralinAirPlay::Tests {

class DossierTemporaire {
public:
    // Made in `racine`: the temporary folder by default.
    explicit DossierTemporaire(const std::filesystem::path& racine = std::filesystem::temp_directory_path()) {
        std::string modele = (racine / "auralin-test-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp " + modele);
        chemin_ = modele;
    }
    ~DossierTemporaire() {
        std::error_code ignoree;
        std::filesystem::remove_all(chemin_, ignoree);
    }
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
