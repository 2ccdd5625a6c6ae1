/*
 * Converts a speaker kind to and from its raw text, and builds the JSON conversion on that pair,
 * so both use the same names. Text that matches no name is refused with a message quoting it.
 */
#include "airplay/Contrat/GenreEnceinte.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"

namespace AuralinAirPlay {

namespace {
// Rows follow the declaration order of GenreEnceinte: position 2 is appleTV, both when indexing
// and when searching.
constexpr std::array<std::string_view, 4> valeursBrutes{"homePod", "paireStereo", "appleTV", "autre"};
}

std::string_view valeurBrute(GenreEnceinte genre) noexcept {
    return valeursBrutes[static_cast<std::size_t>(genre)];
}

std::optional<GenreEnceinte> genreDepuisValeurBrute(std::string_view texte) noexcept {
    return casNomme<GenreEnceinte>(valeursBrutes, texte);
}

} // namespace AuralinAirPlay

using AuralinAirPlay::GenreEnceinte;

void nlohmann::adl_serializer<GenreEnceinte>::to_json(nlohmann::json& json, GenreEnceinte genre) {
    json = AuralinAirPlay::valeurBrute(genre);
}

GenreEnceinte nlohmann::adl_serializer<GenreEnceinte>::from_json(const nlohmann::json& json) {
    const auto texte = AuralinAirPlay::CodageJson::texte(json);
    if (auto genre = AuralinAirPlay::genreDepuisValeurBrute(texte)) return *genre;
    AuralinAirPlay::CodageJson::refuse("Cannot initialize GenreEnceinte from invalid String value " + texte);
}
