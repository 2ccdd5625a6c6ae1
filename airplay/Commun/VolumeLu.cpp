#include "airplay/Commun/VolumeLu.hpp"

#include "airplay/Commun/TexteUnicode.hpp"
#include "airplay/Commun/Utf8.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace AuralinAirPlay::VolumeLu {

namespace {

constexpr double tolerance = 0.2;
constexpr double plancherAttendu = -30;
constexpr double plancherLu = -29.8;

// "name:value": colons at the very start are passed over, the name runs to the next colon and the value is
// all that follows it; none without a value.
std::optional<std::pair<std::string_view, std::string_view>> coupe(std::string_view ligne) {
    const auto debut = ligne.find_first_not_of(':');
    if (debut == std::string_view::npos) return std::nullopt;
    const auto position = ligne.find(':', debut);
    if (position == std::string_view::npos || position + 1 == ligne.size()) return std::nullopt;
    return std::pair(ligne.substr(debut, position - debut), ligne.substr(position + 1));
}

// A whole number text with an optional sign, in decimal or as "0x" hexadecimal with a binary exponent.
std::optional<double> nombre(std::string_view texte) {
    bool negatif = false;
    if (!texte.empty() && (texte.front() == '+' || texte.front() == '-')) {
        negatif = texte.front() == '-';
        texte.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
        format = std::chars_format::hex;
        texte.remove_prefix(2);
    }
    // from_chars would take a second sign.
    if (texte.empty() || texte.front() == '+' || texte.front() == '-') return std::nullopt;
    double valeur = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur, format);
    if (erreur != std::errc{} || fin != texte.data() + texte.size()) return std::nullopt;
    return negatif ? -valeur : valeur;
}

} // namespace

std::optional<double> depuisParametres(OctetsVue corps) {
    const std::string_view texte(reinterpret_cast<const char*>(corps.data()), corps.size());
    if (!Utf8::valide(texte)) return std::nullopt;
    for (const auto ligne : TexteUnicode::lignes(texte)) {
        const auto paire = coupe(ligne);
        if (!paire || TexteUnicode::enMinuscules(TexteUnicode::sansBlancs(paire->first)) != "volume")
            continue;
        const auto valeur = nombre(TexteUnicode::sansBlancs(paire->second));
        if (valeur && std::isfinite(*valeur)) return valeur;
    }
    return std::nullopt;
}

bool concorde(double attendu, double lu) noexcept {
    return std::abs(attendu - lu) <= tolerance || (attendu <= plancherAttendu && lu <= plancherLu);
}

} // namespace AuralinAirPlay::VolumeLu
