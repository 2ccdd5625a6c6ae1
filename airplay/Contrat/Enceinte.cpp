/*
 * Hashes a speaker record and converts it to and from JSON. Writing always ends in versJson, which
 * the serializer calls with default options, while reading takes no options and checks each field
 * as it goes. A field added to the record has to be added to the hash, the writer and the reader,
 * as only equality follows by itself.
 */
#include "airplay/Contrat/Enceinte.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "fondation/Hachage.hpp"

namespace AuralinAirPlay {

namespace {

template <typename T> void ajouteListe(Auralin::Hacheur& hacheur, const std::vector<T>& liste) {
    // The length goes in first so that the hash also reflects where a list ends and the next
    // fields begin.
    hacheur.ajoute(liste.size());
    for (const auto& element : liste)
        hacheur.ajoute(element);
}

// The first element that cannot be decoded throws, so a partly read list is never returned.
template <typename T> std::vector<T> liste(const nlohmann::json& json) {
    std::vector<T> elements;
    for (const auto& element : CodageJson::tableau(json))
        elements.push_back(element.get<T>());
    return elements;
}

} // namespace

std::size_t Enceinte::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(id).ajoute(nom).ajoute(modele).ajoute(genre);
    ajouteListe(hacheur, adresses);
    // Presence is hashed on its own, which tells an absent volume from a level of 0.
    hacheur.ajoute(acces).ajoute(volumeInitial.has_value());
    if (volumeInitial) hacheur.ajoute(*volumeInitial);
    ajouteListe(hacheur, membres);
    return hacheur.valeur();
}

nlohmann::json versJson(const Enceinte& enceinte, OptionsEncodage options) {
    // Built by hand because members must be written with the caller's options; a plain conversion
    // of the vector could not receive them.
    auto membres = nlohmann::json::array();
    for (const auto& membre : enceinte.membres)
        membres.push_back(versJson(membre, options));
    nlohmann::json json{{"id", versJson(enceinte.id, options)},
                        {"nom", enceinte.nom},
                        {"modele", enceinte.modele},
                        {"genre", enceinte.genre},
                        {"adresses", enceinte.adresses},
                        {"acces", enceinte.acces}};
    if (enceinte.volumeInitial) json["volumeInitial"] = CodageJson::nombreFini(*enceinte.volumeInitial);
    json["membres"] = std::move(membres);
    return json;
}

} // namespace AuralinAirPlay

using AuralinAirPlay::Enceinte;
namespace CodageJson = AuralinAirPlay::CodageJson;

void nlohmann::adl_serializer<Enceinte>::to_json(nlohmann::json& json, const Enceinte& enceinte) {
    json = AuralinAirPlay::versJson(enceinte, {});
}

Enceinte nlohmann::adl_serializer<Enceinte>::from_json(const nlohmann::json& json) {
    const auto champ = [&](std::string_view cle) -> const nlohmann::json& {
        return CodageJson::champ(json, cle);
    };
    std::optional<double> volumeInitial;
    // On a value that is not an object, find gives end(), so the refusal comes from the first
    // champ call below. An explicit null reads as absent.
    if (auto volume = json.find("volumeInitial"); volume != json.end() && !volume->is_null())
        volumeInitial = CodageJson::nombre(*volume);
    return Enceinte{
        .id = champ("id").get<AuralinAirPlay::IdentifiantEnceinte>(),
        .nom = CodageJson::texte(champ("nom")),
        .modele = CodageJson::texte(champ("modele")),
        .genre = champ("genre").get<AuralinAirPlay::GenreEnceinte>(),
        .adresses = AuralinAirPlay::liste<AuralinAirPlay::AdresseEnceinte>(champ("adresses")),
        .acces = champ("acces").get<AuralinAirPlay::ExigenceAcces>(),
        .volumeInitial = volumeInitial,
        .membres = AuralinAirPlay::liste<AuralinAirPlay::IdentifiantEnceinte>(champ("membres")),
    };
}
