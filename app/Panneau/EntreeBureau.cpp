/*
 * Scans the text once, line by line, keeping as state only whether the current line lies in the
 * main group, and stops at the first Icon key found there.
 */
#include "app/Panneau/EntreeBureau.hpp"

namespace Auralin::EntreeBureau {

namespace {

std::string_view sansEspaces(std::string_view texte) {
    const auto debut = texte.find_first_not_of(" \t\r");
    if (debut == std::string_view::npos)
        return {};
    const auto fin = texte.find_last_not_of(" \t\r");
    return texte.substr(debut, fin - debut + 1);
}

} // namespace

std::optional<std::string> icone(std::string_view texte) {
    bool dansEntree = false;
    while (!texte.empty()) {
        const auto finLigne = texte.find('\n');
        const std::string_view ligne = sansEspaces(texte.substr(0, finLigne));
        // A last line without a newline leaves `texte` empty, which ends the loop.
        texte = finLigne == std::string_view::npos ? std::string_view{} : texte.substr(finLigne + 1);
        if (ligne.empty() || ligne.front() == '#')
            continue;
        if (ligne.front() == '[') {
            dansEntree = ligne == "[Desktop Entry]";
            continue;
        }
        const auto egal = ligne.find('=');
        // The whole key is compared: "Icon = x" gives "x", while "Icon[fr]=x" is skipped.
        if (!dansEntree || egal == std::string_view::npos || sansEspaces(ligne.substr(0, egal)) != "Icon")
            continue;
        const std::string_view valeur = sansEspaces(ligne.substr(egal + 1));
        // An empty value ends the search; a later Icon key is not tried.
        if (valeur.empty())
            return std::nullopt;
        return std::string(valeur);
    }
    return std::nullopt;
}

} // namespace Auralin::EntreeBureau
