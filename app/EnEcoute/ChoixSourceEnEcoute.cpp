/*
 * Writes the source choice as an object whose single key names the case, and reads it back through
 * the same two keys.
 */
#include "app/EnEcoute/ChoixSourceEnEcoute.hpp"

#include "airplay/Contrat/CodageJson.hpp"

using Auralin::ChoixSourceEnEcoute;
namespace CodageJson = AuralinAirPlay::CodageJson;

void nlohmann::adl_serializer<ChoixSourceEnEcoute>::to_json(nlohmann::json& json,
                                                            const ChoixSourceEnEcoute& choix) {
    json = nlohmann::json::object();
    // The app goes through its own serializer, so it is stored as its raw value and not as a
    // number.
    if (const auto app = choix.appForcee())
        json["forcee"] = {{"_0", *app}};
    else
        json["automatique"] = nlohmann::json::object();
}

ChoixSourceEnEcoute nlohmann::adl_serializer<ChoixSourceEnEcoute>::from_json(const nlohmann::json& json) {
    const auto& objet = CodageJson::objet(json);
    const bool automatique = objet.contains("automatique");
    const bool forcee = objet.contains("forcee");
    // Equality catches both wrong counts at once: neither key, or the two together.
    if (automatique == forcee) CodageJson::refuse("Invalid number of keys found, expected one.");
    if (automatique) {
        // The result is dropped; the call is there only to check the value.
        CodageJson::objet(objet.at("automatique"));
        return ChoixSourceEnEcoute::automatique();
    }
    return ChoixSourceEnEcoute::forcee(
        CodageJson::champ(CodageJson::objet(objet.at("forcee")), "_0").get<Auralin::AppEnEcoute>());
}
