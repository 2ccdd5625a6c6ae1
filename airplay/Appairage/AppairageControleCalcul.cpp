/*
 * Runs the SRP computation with a private value given by the caller, so that equal inputs give
 * equal results, and reduces everything but the public key to a truncated hash.
 */
#include "airplay/Appairage/AppairageControleCalcul.hpp"

#include "airplay/Appairage/AppairageSRP.hpp"
#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Appairage/Condenses.hpp"

#include <fmt/format.h>

namespace AuralinAirPlay::AppairageControleCalcul {

namespace {

std::string empreinte(OctetsVue octets) {
    const Octets condense = sha256(octets);
    // Zero padding keeps two digits per byte, so a fingerprint has 16 characters: bytes 0a ff
    // start it with "0aff".
    return fmt::format("{:02x}", fmt::join(condense.begin(), condense.begin() + 8, ""));
}

} // namespace

Resultat calcule(OctetsVue prive, OctetsVue sel, OctetsVue clePubliqueServeur) {
    const auto calcul =
        AppairageSRP::calcule(AppairageTransitoire::codeTransitoire, sel, clePubliqueServeur, prive);
    return Resultat{calcul.clePublique, empreinte(calcul.preuveClient), empreinte(calcul.preuveServeur),
                    empreinte(calcul.secret.octets())};
}

} // namespace AuralinAirPlay::AppairageControleCalcul
