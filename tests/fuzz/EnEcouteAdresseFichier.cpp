// A player's artwork address, any text: a "file:" address gives an absolute path without NUL, or none.

#include "app/EnEcoute/AdresseFichier.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view adresse(reinterpret_cast<const char*>(donnees), taille);
    if (const auto chemin = Auralin::cheminDepuisAdresseFichier(adresse)) {
        const auto& texte = chemin->native();
        if (!chemin->is_absolute() || texte.find('\0') != std::string::npos) __builtin_trap();
    }
    return 0;
}
