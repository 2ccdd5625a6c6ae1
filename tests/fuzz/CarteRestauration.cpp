// The file that says where captured streams go back, as a crashed run may have left it (cut short, or edited):
// every content is either refused or read, and what is read writes back to a file that reads the same.

#include "plateforme/CarteRestauration.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace AuralinPlateforme;

namespace {

// This process's own folder, removed with what it holds when the run ends.
const std::filesystem::path& dossier() {
    static const AuralinAirPlay::Tests::DossierTemporaire dossier;
    return dossier.chemin();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto fichier = dossier() / "capture.json";
    std::ofstream(fichier, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
    if (const auto carte = CarteRestauration::lis(fichier)) {
        const auto copie = dossier() / "copie.json";
        carte->ecris(copie);
        if (CarteRestauration::lis(copie) != carte) std::abort();
    }
    return 0;
}
