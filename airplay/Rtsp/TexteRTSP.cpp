#include "airplay/Rtsp/TexteRTSP.hpp"

#include "fondation/Nombres.hpp"

namespace AuralinAirPlay::TexteRTSP {

std::string_view sansBlancs(std::string_view texte) noexcept {
    const auto debut = texte.find_first_not_of(" \t");
    if (debut == std::string_view::npos) return {};
    return texte.substr(debut, texte.find_last_not_of(" \t") - debut + 1);
}

std::optional<std::int64_t> entier(std::string_view texte) noexcept {
    // A "+" is accepted like a "-", but only in front of a digit ("+-1" is not a number).
    if (texte.starts_with('+') && texte.size() > 1 && texte[1] != '-') texte.remove_prefix(1);
    return Auralin::entierDepuisTexte(texte);
}

} // namespace AuralinAirPlay::TexteRTSP
