#include "app/EnEcoute/AdresseFichier.hpp"

#include "fondation/CasseASCII.hpp"

#include <string>

namespace Auralin {

namespace {
int chiffreHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::filesystem::path> cheminDepuisAdresseFichier(std::string_view adresse) {
    constexpr std::string_view schema = "file://";
    if (adresse.size() < schema.size() || !egauxSansCasseASCII(adresse.substr(0, schema.size()), schema))
        return std::nullopt;
    adresse.remove_prefix(schema.size());
    const auto debutChemin = adresse.find('/');
    if (debutChemin == std::string_view::npos) return std::nullopt;
    const auto hote = adresse.substr(0, debutChemin);
    if (!hote.empty() && !egauxSansCasseASCII(hote, "localhost")) return std::nullopt;
    adresse.remove_prefix(debutChemin);
    if (const auto fin = adresse.find_first_of("?#"); fin != std::string_view::npos) adresse = adresse.substr(0, fin);
    std::string chemin;
    for (std::size_t i = 0; i < adresse.size(); ++i) {
        if (adresse[i] != '%') {
            chemin += adresse[i];
            continue;
        }
        if (i + 2 >= adresse.size()) return std::nullopt;
        const int fort = chiffreHexa(adresse[i + 1]);
        const int faible = chiffreHexa(adresse[i + 2]);
        if (fort < 0 || faible < 0 || (fort == 0 && faible == 0)) return std::nullopt;
        chemin += static_cast<char>(fort * 16 + faible);
        i += 2;
    }
    return std::filesystem::path(chemin);
}

} // namespace Auralin
