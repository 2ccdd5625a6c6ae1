/*
 * Hashes an access requirement and converts it to and from its JSON object with a single
 * recognised key. Both directions share one table of names: writing indexes it by the case's
 * position, reading searches it by key. The inner object is empty except for nonPriseEnCharge,
 * which carries its reason.
 */
#include "airplay/Contrat/ExigenceAcces.hpp"

#include "airplay/Contrat/CodageJson.hpp"
#include "airplay/Contrat/NomsDeCas.hpp"
#include "fondation/Hachage.hpp"

namespace AuralinAirPlay {

namespace {
// The order must follow Cas, because to_json uses the case's position as the index here.
constexpr std::array<std::string_view, 4> nomsDesCas{"aucune", "codeAffiche", "motDePasse",
                                                     "nonPriseEnCharge"};
}

std::size_t ExigenceAcces::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    if (raison_) hacheur.ajoute(valeurBrute(*raison_));
    return hacheur.valeur();
}

} // namespace AuralinAirPlay

using AuralinAirPlay::ExigenceAcces;
namespace CodageJson = AuralinAirPlay::CodageJson;

void nlohmann::adl_serializer<ExigenceAcces>::to_json(nlohmann::json& json, const ExigenceAcces& exigence) {
    auto charge = nlohmann::json::object();
    if (const auto raison = exigence.raison()) charge["raison"] = AuralinAirPlay::valeurBrute(*raison);
    json = nlohmann::json::object();
    json[std::string(AuralinAirPlay::nomsDesCas[static_cast<std::size_t>(exigence.cas())])] =
        std::move(charge);
}

ExigenceAcces nlohmann::adl_serializer<ExigenceAcces>::from_json(const nlohmann::json& json) {
    std::optional<ExigenceAcces::Cas> cas;
    const nlohmann::json* charge = nullptr;
    int cles = 0;
    for (const auto& [cle, valeur] : CodageJson::objet(json).items()) {
        if (auto nomme = AuralinAirPlay::casNomme<ExigenceAcces::Cas>(AuralinAirPlay::nomsDesCas, cle)) {
            ++cles;
            cas = nomme;
            charge = &valeur;
        }
    }
    // Unknown keys were skipped without being counted, so {"aucune":{},"x":1} passes with one key,
    // while {} gives zero and two known cases give two, and both are refused. Past this line cas
    // and charge are both set.
    if (cles != 1) CodageJson::refuse("Invalid number of keys found, expected one.");
    CodageJson::objet(*charge);
    switch (*cas) {
    case ExigenceAcces::Cas::aucune:
        return ExigenceAcces::aucune();
    case ExigenceAcces::Cas::codeAffiche:
        return ExigenceAcces::codeAffiche();
    case ExigenceAcces::Cas::motDePasse:
        return ExigenceAcces::motDePasse();
    case ExigenceAcces::Cas::nonPriseEnCharge:
        break;
    }
    // Reached for nonPriseEnCharge alone, the other cases having returned from the switch.
    const auto texte = CodageJson::texte(CodageJson::champ(*charge, "raison"));
    if (auto raison = AuralinAirPlay::raisonDepuisValeurBrute(texte))
        return ExigenceAcces::nonPriseEnCharge(*raison);
    CodageJson::refuse("Cannot initialize RaisonNonPriseEnCharge from invalid String value " + texte);
}
