#include "app/Etat/FormatTexte.hpp"

#include "fondation/Nombres.hpp"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace Auralin {

namespace {

// One piece of a format: literal text, or the argument at `position` (from 1) of kind `genre`.
struct Morceau {
    std::string_view texte;
    int position = 0;
    char genre = 0;
};

// The argument number of "%N$" at `debut` (just after the percent sign), with the index just after the
// dollar; none when there is no such prefix.
std::optional<std::pair<int, std::size_t>> lisPosition(std::string_view format, std::size_t debut) {
    std::size_t i = debut;
    int position = 0;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])) && position < 1000)
        position = position * 10 + (format[i++] - '0');
    if (i == debut || i >= format.size() || format[i] != '$' || position == 0) return std::nullopt;
    return std::pair{position, i + 1};
}

std::vector<Morceau> decoupe(std::string_view format) {
    std::vector<Morceau> morceaux;
    int suivante = 1;
    std::size_t debutTexte = 0;
    std::size_t i = 0;
    const auto finTexte = [&](std::size_t fin) {
        if (fin > debutTexte) morceaux.push_back({format.substr(debutTexte, fin - debutTexte)});
    };
    while (i < format.size()) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            finTexte(i + 1); // keeps one of the two signs
            i += 2;
            debutTexte = i;
            continue;
        }
        const auto position = lisPosition(format, i + 1);
        const std::size_t apres = position ? position->second : i + 1;
        char genre = 0;
        std::size_t longueur = 0;
        if (format.substr(apres, 1) == "@") {
            genre = '@';
            longueur = 1;
        } else if (format.substr(apres, 3) == "lld") {
            genre = 'd';
            longueur = 3;
        }
        if (genre == 0) { // outside the subset: left in the text as it stands
            ++i;
            continue;
        }
        finTexte(i);
        morceaux.push_back({{}, position ? position->first : suivante++, genre});
        i = apres + longueur;
        debutTexte = i;
    }
    finTexte(format.size());
    return morceaux;
}

} // namespace

std::string ArgumentTexte::enTexte() const {
    if (const auto* entier = std::get_if<std::int64_t>(&valeur_)) return texteEntier(*entier);
    return std::get<std::string>(valeur_);
}

std::string formateTexte(std::string_view format, std::span<const ArgumentTexte> arguments) {
    std::string texte;
    for (const auto& morceau : decoupe(format)) {
        if (morceau.genre == 0)
            texte += morceau.texte;
        else if (static_cast<std::size_t>(morceau.position) <= arguments.size())
            texte += arguments[morceau.position - 1].enTexte();
    }
    return texte;
}

std::map<int, char> emplacements(std::string_view format) {
    std::map<int, char> genres;
    for (const auto& morceau : decoupe(format))
        if (morceau.genre != 0) genres[morceau.position] = morceau.genre;
    return genres;
}

} // namespace Auralin
