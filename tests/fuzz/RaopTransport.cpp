// The reader of a speaker's SETUP Transport header: any text gives a dictionary, never a crash.

#include "airplay/Raop/RaopMessages.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    for (const auto& [cle, valeur] : RaopMessages::parametres(texte))
        // A key never holds the separators it was cut at, and every stored pair came from a piece with a value.
        if (cle.find(';') != std::string::npos || cle.find('=') != std::string::npos ||
            valeur.find(';') != std::string::npos)
            __builtin_trap();
    return 0;
}
