#include "app/Etat/Texte.hpp"

#include "app/Etat/CatalogueTextes.hpp"

#include <cstdlib>

namespace Auralin::Texte {

namespace {

thread_local std::optional<Langue> langueForcee;

// The value of an environment variable, empty when it is not set.
std::string_view variable(const char* nom) {
    const char* valeur = std::getenv(nom);
    return valeur != nullptr ? valeur : "";
}

// "fr_FR.UTF-8@euro" → "fr_FR": the part of a locale name before its encoding and modifier.
std::string_view sansCodage(std::string_view nom) {
    return nom.substr(0, nom.find_first_of(".@"));
}

std::optional<Langue> langueDe(std::string_view nom) {
    return langueDepuisValeurBrute(nom.substr(0, nom.find_first_of("_.@-")));
}

} // namespace

detail::LangueImposee::LangueImposee(std::optional<Langue> langue) noexcept : avant_(langueForcee) {
    langueForcee = langue;
}

detail::LangueImposee::~LangueImposee() {
    langueForcee = avant_;
}

Langue langueDuSysteme() {
    // LANGUAGE lists languages by preference, separated by colons; the others name one locale each, in the
    // order the C library consults them for messages.
    std::string_view liste = variable("LANGUAGE");
    while (!liste.empty()) {
        const auto fin = liste.find(':');
        if (const auto langue = langueDe(liste.substr(0, fin))) return *langue;
        liste = fin == std::string_view::npos ? std::string_view() : liste.substr(fin + 1);
    }
    for (const char* nom : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const auto langue = langueDe(variable(nom))) return *langue;
    return Langue::anglais;
}

Langue langue() {
    return langueForcee ? *langueForcee : langueDuSysteme();
}

std::string locale() {
    if (langueForcee) return std::string(valeurBrute(*langueForcee));
    for (const char* nom : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const auto valeur = sansCodage(variable(nom));
        if (valeur.empty()) continue;
        if (valeur == "C" || valeur == "POSIX") break;
        return std::string(valeur);
    }
    return "en";
}

std::string t(std::string_view cle) {
    const std::string texte(cle);
    for (const auto langue : {langue(), Langue::anglais}) {
        const auto& table = catalogueTextes(langue);
        if (const auto trouve = table.find(texte); trouve != table.end()) return trouve->second;
    }
    return texte;
}

std::string t(std::string_view cle, std::initializer_list<ArgumentTexte> arguments) {
    return formateTexte(t(cle), std::span(arguments.begin(), arguments.size()));
}

} // namespace Auralin::Texte
