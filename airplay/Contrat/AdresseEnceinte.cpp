/*
 * Writes a speaker address as a JSON object and reads it back through the strict CodageJson
 * readers.
 */
#include "airplay/Contrat/AdresseEnceinte.hpp"

#include "airplay/Contrat/CodageJson.hpp"

using AuralinAirPlay::AdresseEnceinte;
namespace CodageJson = AuralinAirPlay::CodageJson;

void nlohmann::adl_serializer<AdresseEnceinte>::to_json(nlohmann::json& json,
                                                        const AdresseEnceinte& adresse) {
    json = {{"hote", adresse.hote}, {"port", adresse.port}};
}

AdresseEnceinte nlohmann::adl_serializer<AdresseEnceinte>::from_json(const nlohmann::json& json) {
    // Braces evaluate left to right, so a bad "hote" is reported before a bad "port".
    return {CodageJson::texte(CodageJson::champ(json, "hote")),
            CodageJson::entier<std::uint16_t>(CodageJson::champ(json, "port"))};
}
