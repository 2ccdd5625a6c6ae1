// Desktop entries are files written by whoever installed an application. Reading the icon's name from any
// text never fails, and a name found is one non-empty line without blanks at its ends.

#include "app/Panneau/EntreeBureau.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Auralin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto nom = EntreeBureau::icone(std::string_view(reinterpret_cast<const char*>(donnees), taille));
    if (nom) {
        if (nom->empty() || nom->find('\n') != std::string::npos)
            std::abort();
        for (char bord : {nom->front(), nom->back()})
            if (bord == ' ' || bord == '\t' || bord == '\r')
                std::abort();
    }
    return 0;
}
