/*
 * Abridges a speaker identifier for display and writes it as JSON, whole or abridged according to
 * the options. The serializer passes default options, so plain conversion keeps the text whole.
 */
#include "airplay/Contrat/IdentifiantEnceinte.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "fondation/Caracteres.hpp"

namespace AuralinAirPlay {

std::string IdentifiantEnceinte::abrege() const {
    const auto debut = Auralin::premiersCaracteres(valeurBrute_, 4);
    // Equal sizes mean nothing was cut: "Hall" gives "…" because its prefix would reveal it whole,
    // while "Salon" gives "Salo…".
    if (debut.size() == valeurBrute_.size()) return "…";
    return std::string(debut) + "…";
}

nlohmann::json versJson(const IdentifiantEnceinte& identifiant, OptionsEncodage options) {
    return options.masqueIdentifiants ? identifiant.abrege() : identifiant.valeurBrute();
}

} // namespace AuralinAirPlay

void nlohmann::adl_serializer<AuralinAirPlay::IdentifiantEnceinte>::to_json(
    nlohmann::json& json, const AuralinAirPlay::IdentifiantEnceinte& identifiant) {
    json = AuralinAirPlay::versJson(identifiant, {});
}

AuralinAirPlay::IdentifiantEnceinte
nlohmann::adl_serializer<AuralinAirPlay::IdentifiantEnceinte>::from_json(const nlohmann::json& json) {
    return AuralinAirPlay::IdentifiantEnceinte(AuralinAirPlay::CodageJson::texte(json));
}
