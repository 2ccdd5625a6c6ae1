/*
 * Sorts access demands by their reason and gives them log codes. The overload taking a demand
 * unwraps its optional reason and leaves the rule to the other overload, so a demand without a
 * reason is no refusal.
 */
#include "app/Etat/Acces.hpp"

namespace Auralin {

using AuralinAirPlay::ExigenceAcces;
using AuralinAirPlay::RaisonNonPriseEnCharge;

bool refusDAcces(RaisonNonPriseEnCharge raison) noexcept {
    return raison == RaisonNonPriseEnCharge::accesRestreintMaison ||
           raison == RaisonNonPriseEnCharge::accesUtilisateurCourant;
}

bool refusDAcces(const ExigenceAcces& exigence) noexcept {
    const auto raison = exigence.raison();
    return raison && refusDAcces(*raison);
}

std::string_view code(const ExigenceAcces& exigence) noexcept {
    switch (exigence.cas()) {
    case ExigenceAcces::Cas::aucune: return "aucune";
    case ExigenceAcces::Cas::codeAffiche: return "codeAffiche";
    case ExigenceAcces::Cas::motDePasse: return "motDePasse";
    case ExigenceAcces::Cas::nonPriseEnCharge: break;
    }
    // Reached for `nonPriseEnCharge`, the case that must carry a reason for this dereference to be
    // valid.
    return AuralinAirPlay::valeurBrute(*exigence.raison());
}

} // namespace Auralin
