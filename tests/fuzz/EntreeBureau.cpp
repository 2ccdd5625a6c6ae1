// Autostart entries are files that the user, the desktop or another program may have written. Reading a key
// never fails and never gives a value that spans lines; any text either is refused as a program path or
// comes back whole from its `Exec=` argument, decoded here by the Desktop Entry rules.

#include "plateforme/EntreeBureau.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace AuralinPlateforme;

namespace {

// The one argument of an `Exec=` value: the string rule's escapes first, then the quoted argument, then
// the doubled percent signs.
std::string decode(std::string_view valeur) {
    std::string chaine;
    for (std::size_t i = 0; i < valeur.size(); ++i) {
        if (valeur[i] == '\\' && i + 1 < valeur.size()) ++i;
        chaine += valeur[i];
    }
    if (chaine.size() < 2 || chaine.front() != '"' || chaine.back() != '"') std::abort();
    std::string argument;
    for (std::size_t i = 1; i + 1 < chaine.size(); ++i) {
        if (chaine[i] == '"') std::abort(); // an unescaped quote would end the argument
        if (chaine[i] == '\\') ++i;
        if (chaine[i] == '%' && chaine[++i] != '%') std::abort(); // a field code
        argument += chaine[i];
    }
    return argument;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    for (const char* cle : {"Exec", "Icon", "Hidden", "X-Auralin-Inscription", "X-GNOME-Autostart-enabled"})
        if (const auto valeur = valeurEntree(texte, cle); valeur && valeur->find('\n') != std::string::npos)
            std::abort();
    if (const auto exec = argumentExec(texte); exec && decode(*exec) != texte) std::abort();
    return 0;
}
