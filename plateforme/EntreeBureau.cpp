/*
 * Writes one argument of an `Exec=` value in two escaping passes, and reads a key back by scanning
 * the text line by line. The two do not undo each other: `valeurEntree` returns the value with its
 * escapes still in place.
 */
#include "plateforme/EntreeBureau.hpp"

namespace AuralinPlateforme {

std::optional<std::string> argumentExec(std::string_view argument) {
    std::string quote = "\"";
    for (const char c : argument) {
        // Without the cast, the bytes of UTF-8 letters would be negative where char is signed and
        // be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quote += '\\';
        if (c == '%') quote += '%';
        quote += c;
    }
    quote += '"';
    std::string valeur;
    // The second pass runs over the finished quoted text: a$b becomes "a\$b" in the first pass,
    // then "a\\$b" here.
    for (const char c : quote) {
        if (c == '\\') valeur += '\\';
        valeur += c;
    }
    return valeur;
}

namespace {

std::string_view sansBlancs(std::string_view texte) {
    const auto debut = texte.find_first_not_of(" \t");
    if (debut == std::string_view::npos) return {};
    return texte.substr(debut, texte.find_last_not_of(" \t\r") + 1 - debut);
}

} // namespace

std::optional<std::string> valeurEntree(std::string_view contenu, std::string_view cle) {
    bool groupePrincipal = false;
    while (!contenu.empty()) {
        const auto fin = contenu.find('\n');
        const auto ligne = sansBlancs(contenu.substr(0, fin));
        contenu = fin == std::string_view::npos ? std::string_view() : contenu.substr(fin + 1);
        if (ligne.empty() || ligne.front() == '#') continue;
        if (ligne.front() == '[') {
            // Any other group header turns matching off, so that an action group's own Exec is not
            // taken for the main one.
            groupePrincipal = ligne == "[Desktop Entry]";
            continue;
        }
        const auto egal = ligne.find('=');
        // The line is cut at its first "=", so the value may hold others; the first matching line
        // wins.
        if (groupePrincipal && egal != std::string_view::npos && sansBlancs(ligne.substr(0, egal)) == cle)
            return std::string(sansBlancs(ligne.substr(egal + 1)));
    }
    return std::nullopt;
}

} // namespace AuralinPlateforme
