// The settings file as a damaged or hostile home folder may hold it, at any depth and any size: the input
// describes a file as a start, a pattern repeated up to two million times and an end (`{"a":` + "[" ×
// 200000…), so that short inputs reach the nesting and the sizes that once broke every start. Whatever the
// file, it is read without crashing; one that is accepted is written back and read again, or left as it was
// when its text would pass the cap; one past the size cap is set aside whole, and nothing is built from it.
//
// Input: two bytes (little-endian) × 32 = the repetitions, then start, pattern and end separated by NUL
// bytes.

#include "app/Etat/MagasinReglages.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

using namespace Auralin;

namespace {

constexpr std::size_t tailleMaximale = 1024 * 1024;
// Past the cap, so that refusing a file too large is explored too.
constexpr std::size_t tailleEcrite = 2 * tailleMaximale;

std::string fichierDecrit(std::string_view entree) {
    if (entree.size() < 2) return std::string(entree);
    const std::size_t repetitions = (static_cast<std::size_t>(static_cast<unsigned char>(entree[0])) |
                                     static_cast<std::size_t>(static_cast<unsigned char>(entree[1])) << 8) *
                                    32;
    entree.remove_prefix(2);
    const auto premier = entree.find('\0');
    const auto second = premier == std::string_view::npos ? premier : entree.find('\0', premier + 1);
    if (second == std::string_view::npos) return std::string(entree);
    const auto debut = entree.substr(0, premier);
    const auto motif = entree.substr(premier + 1, second - premier - 1);
    const auto fin = entree.substr(second + 1);
    std::string texte(debut);
    for (std::size_t k = 0; k < repetitions && !motif.empty() && texte.size() < tailleEcrite; ++k)
        texte += motif;
    texte += fin;
    if (texte.size() > tailleEcrite) texte.resize(tailleEcrite);
    return texte;
}

// A private folder of this process, on shared memory where there is one: every run writes a file. Removed
// with what it holds when the run ends.
const std::filesystem::path& dossier() {
    static const AuralinAirPlay::Tests::DossierTemporaire dossier(
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path());
    return dossier.chemin();
}

void ecris(const std::filesystem::path& fichier, const std::string& texte) {
    std::ofstream(fichier, std::ios::binary | std::ios::trunc) << texte;
}

bool enregistre(MagasinReglages& magasin) {
    asio::io_context contexte;
    bool reussi = false;
    asio::co_spawn(contexte, magasin.enregistre(), [&](std::exception_ptr echec, bool resultat) {
        if (echec) std::abort();
        reussi = resultat;
    });
    contexte.run();
    return reussi;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto texte = fichierDecrit(std::string_view(reinterpret_cast<const char*>(donnees), taille));
    const auto fichier = dossier() / "preferences.json";
    auto aCote = fichier;
    aCote += ".illisible";
    std::filesystem::remove(aCote);
    ecris(fichier, texte);

    auto magasin = MagasinReglages::fichier(fichier, {});
    const bool accepte = std::filesystem::exists(fichier);
    if (texte.size() > tailleMaximale && (accepte || std::filesystem::file_size(aCote) != texte.size()))
        std::abort();
    if (!accepte) {
        if (magasin.valeur("cle") != nullptr) std::abort();
        return 0;
    }
    // An accepted document goes back to the disk with one more member and reads back with it, or, when its
    // text would pass the cap, is not written and the file stays as it was.
    magasin.regle("cle", "valeur");
    if (!enregistre(magasin)) {
        std::ifstream flux(fichier, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(flux), {}) != texte) std::abort();
        return 0;
    }
    const auto relu = MagasinReglages::fichier(fichier, {});
    if (relu.texte("cle") != "valeur" || std::filesystem::exists(aCote)) std::abort();
    return 0;
}
