#include "airplay/Decouverte/DecouverteTXT.hpp"

#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

namespace AuralinAirPlay::DecouverteTXT {
namespace {

// Spaces and tabs only: a line break inside an announced value is part of it.
std::string_view sansBlancs(std::string_view texte) {
    constexpr std::string_view blancs = " \t";
    const auto debut = texte.find_first_not_of(blancs);
    if (debut == std::string_view::npos) return {};
    return texte.substr(debut, texte.find_last_not_of(blancs) - debut + 1);
}

// Digits only, the whole text, no overflow. from_chars takes no sign and skips nothing, which is exactly
// the strictness wanted here (strtoull would read "-1" as 2^64 - 1 and skip leading spaces).
template <typename T> std::optional<T> chiffres(std::string_view texte, int base) {
    T valeur{};
    const auto fin = texte.data() + texte.size();
    const auto [ou, erreur] = std::from_chars(texte.data(), fin, valeur, base);
    if (texte.empty() || erreur != std::errc() || ou != fin) return std::nullopt;
    return valeur;
}

// The optional sign that the platform's integer reading accepts in front of the digits.
struct Signe {
    bool negatif = false;
    std::string_view chiffres;
};
Signe signe(std::string_view texte) {
    if (!texte.empty() && (texte.front() == '+' || texte.front() == '-'))
        return {texte.front() == '-', texte.substr(1)};
    return {false, texte};
}

std::optional<std::int64_t> decimalSigne(std::string_view texte) {
    const auto [negatif, corps] = signe(texte);
    const auto grandeur = chiffres<std::uint64_t>(corps, 10);
    if (!grandeur) return std::nullopt;
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negatif) {
        if (*grandeur > maximum) return std::nullopt;
        return static_cast<std::int64_t>(*grandeur);
    }
    if (*grandeur > maximum + 1) return std::nullopt;
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    return static_cast<std::int64_t>(0 - *grandeur);
}

std::optional<std::uint64_t> hexadecimalNu(std::string_view texte) {
    texte = sansBlancs(texte);
    if (texte.size() >= 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) texte.remove_prefix(2);
    if (texte.empty()) return std::nullopt;
    const auto [negatif, corps] = signe(texte);
    const auto valeur = chiffres<std::uint64_t>(corps, 16);
    if (!valeur || (negatif && *valeur != 0)) return std::nullopt;
    return valeur;
}

} // namespace

std::optional<std::uint64_t> hexadecimal(const std::optional<std::string>& valeur) {
    if (!valeur) return std::nullopt;
    return hexadecimalNu(*valeur);
}

std::vector<std::int64_t> entiers(const std::optional<std::string>& valeur) {
    std::vector<std::int64_t> nombres;
    if (!valeur) return nombres;
    std::string_view reste = *valeur;
    while (true) {
        const auto virgule = reste.find(',');
        if (const auto nombre = decimalSigne(sansBlancs(reste.substr(0, virgule)))) nombres.push_back(*nombre);
        if (virgule == std::string_view::npos) return nombres;
        reste.remove_prefix(virgule + 1);
    }
}

std::optional<std::uint64_t> features(const std::optional<std::string>& valeur) {
    if (!valeur) return std::nullopt;
    const std::string_view texte = *valeur;
    const auto virgule = texte.find(',');
    if (virgule == std::string_view::npos) return hexadecimalNu(texte);
    const auto hautTexte = texte.substr(virgule + 1);
    if (hautTexte.find(',') != std::string_view::npos) return std::nullopt;
    const auto bas = hexadecimalNu(texte.substr(0, virgule));
    const auto haut = hexadecimalNu(hautTexte);
    constexpr std::uint64_t moitie = 0xFFFF'FFFF;
    if (!bas || !haut || *bas > moitie || *haut > moitie) return std::nullopt;
    return *bas | (*haut << 32);
}

} // namespace AuralinAirPlay::DecouverteTXT
