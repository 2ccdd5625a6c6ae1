/*
 * Strips the scheme and host from an address, cuts off its query or fragment, then decodes the
 * percent escapes byte by byte into a path.
 */
#include "app/EnEcoute/AdresseFichier.hpp"

#include "airplay/Commun/Octets.hpp"
#include "fondation/CasseASCII.hpp"

#include <string>

namespace Auralin {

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
    // Cut before decoding, so that an encoded "%3F" stays part of the file name.
    if (const auto fin = adresse.find_first_of("?#"); fin != std::string_view::npos) adresse = adresse.substr(0, fin);
    std::string chemin;
    for (std::size_t i = 0; i < adresse.size(); ++i) {
        // A NUL would cut the path short where the system reads it: another file than the one named.
        if (adresse[i] == '\0') return std::nullopt;
        if (adresse[i] != '%') {
            chemin += adresse[i];
            continue;
        }
        // At the end of the text `substr` gives fewer than two characters, hence the check for
        // exactly one byte.
        const auto octet = AuralinAirPlay::octetsDepuisHex(adresse.substr(i + 1, 2));
        if (!octet || octet->size() != 1 || octet->front() == 0) return std::nullopt;
        chemin += static_cast<char>(octet->front());
        i += 2;
    }
    return std::filesystem::path(chemin);
}

} // namespace Auralin
