/*
 * Words what the sender says about speakers, and sums up the rooms that are on. `acces` passes an
 * unsupported speaker on to `raison`; `pieces` puts a label before `resume`, which names up to two
 * rooms and counts them beyond that through `nombreDePieces`.
 */
#include "app/Etat/TextesPieces.hpp"

#include "app/Etat/Texte.hpp"
#include "app/Etat/TextesFixes.hpp"

#include <cmath>
#include <limits>

namespace Auralin::Texte {

using AuralinAirPlay::ExigenceAcces;
using AuralinAirPlay::RaisonNonPriseEnCharge;

std::string raison(RaisonNonPriseEnCharge raison) {
    switch (raison) {
    case RaisonNonPriseEnCharge::accesRestreintMaison:
        return t("Access is limited to certain people in Home.");
    case RaisonNonPriseEnCharge::accesUtilisateurCourant:
        return t("Access is limited to the device’s user.");
    case RaisonNonPriseEnCharge::chiffrementRSA:
        return t("Requires AirPlay encryption that isn’t supported.");
    case RaisonNonPriseEnCharge::chiffrementFairPlayOuMFi:
        return t("Requires FairPlay or MFi encryption.");
    case RaisonNonPriseEnCharge::airPlay1Seul:
        return t("Only supports AirPlay 1.");
    case RaisonNonPriseEnCharge::appairageFairPlayOuMFi:
        break;
    }
    return t("Requires FairPlay or MFi pairing.");
}

std::string acces(const ExigenceAcces& exigence) {
    switch (exigence.cas()) {
    case ExigenceAcces::Cas::aucune:
        return t("Not supported.");
    case ExigenceAcces::Cas::codeAffiche:
        return t("Requires a code shown on screen.");
    case ExigenceAcces::Cas::motDePasse:
        return t("Protected by a password.");
    case ExigenceAcces::Cas::nonPriseEnCharge:
        break;
    }
    // The unsupported case must carry its reason, which is dereferenced untested.
    return raison(*exigence.raison());
}

std::string pourcentage(double niveau) {
    const double centiemes = niveau * 100;
    // The largest 64-bit integer has no exact double and becomes 2^63, one above it. Comparing
    // with `>=` and `<=` therefore leaves `llround` only values that fit.
    constexpr auto plusGrand = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // Stays 0 for a value that isn't a number: both comparisons fail for it and the last test
    // skips the rounding. Otherwise 0.29 × 100, just under 29 as a double, rounds to 29 where
    // truncation would give 28.
    std::int64_t nombre = 0;
    if (centiemes >= plusGrand)
        nombre = std::numeric_limits<std::int64_t>::max();
    else if (centiemes <= -plusGrand)
        nombre = std::numeric_limits<std::int64_t>::min();
    else if (!std::isnan(centiemes))
        nombre = std::llround(centiemes);
    return t("%lld%%", {nombre});
}

std::string nombreDePieces(std::int64_t nombre) {
    return t("%lld rooms", {nombre});
}

std::string resume(std::span<const std::optional<std::string>> nomsAllumes) {
    const auto nom = [](const std::optional<std::string>& n) { return n ? *n : pieceSansNom(); };
    switch (nomsAllumes.size()) {
    case 0:
        return t("On this Mac");
    case 1:
        return nom(nomsAllumes[0]);
    case 2:
        return t("%@ and %@", {nom(nomsAllumes[0]), nom(nomsAllumes[1])});
    default:
        return nombreDePieces(static_cast<std::int64_t>(nomsAllumes.size()));
    }
}

std::string pieces(std::span<const std::optional<std::string>> nomsAllumes) {
    return t("Rooms · %@", {resume(nomsAllumes)});
}

} // namespace Auralin::Texte
