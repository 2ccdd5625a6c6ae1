// The file that says where captured streams go back, as a crashed run may have left it (cut short, or edited):
// every content is either refused or read, and what is read writes back to a file that reads the same.

#include "plateforme/CarteRestauration.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace AuralinPlateforme;

namespace {

const std::string& dossier() {
    static const std::string chemin = [] {
        char modele[] = "/tmp/auralin-fuzz-carte.XXXXXX";
        return std::string(::mkdtemp(modele));
    }();
    return chemin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string fichier = dossier() + "/capture.json";
    std::ofstream(fichier, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
    if (const auto carte = CarteRestauration::lis(fichier)) {
        const std::string copie = dossier() + "/copie.json";
        carte->ecris(copie);
        if (CarteRestauration::lis(copie) != carte) std::abort();
    }
    return 0;
}
