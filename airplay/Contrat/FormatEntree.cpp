/*
 * Writes an input format as a JSON object, passing the rate through nombreFini, and reads it back
 * by looking up each field by name and converting it to its number type.
 */
#include "airplay/Contrat/FormatEntree.hpp"

#include "airplay/Contrat/CodageJson.hpp"

using AuralinAirPlay::FormatEntree;
namespace CodageJson = AuralinAirPlay::CodageJson;

void nlohmann::adl_serializer<FormatEntree>::to_json(nlohmann::json& json, const FormatEntree& format) {
    json = {{"frequence", CodageJson::nombreFini(format.frequence)}, {"canaux", format.canaux}};
}

FormatEntree nlohmann::adl_serializer<FormatEntree>::from_json(const nlohmann::json& json) {
    return {CodageJson::nombre(CodageJson::champ(json, "frequence")),
            CodageJson::entier<std::int64_t>(CodageJson::champ(json, "canaux"))};
}
