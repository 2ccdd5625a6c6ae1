/*
 * Builds the two room states that carry a payload, names the cases and hashes a state. Case and
 * payload are set together here, so an error or an access demand does not appear under another
 * case.
 */
#include "app/Etat/EtatPiece.hpp"

#include "airplay/Contrat/NomsDeCas.hpp"
#include "fondation/Hachage.hpp"

#include <array>
#include <utility>

namespace Auralin {

namespace {
// Indexed by the position of the case, so the names must follow the declaration order of Cas. The
// assertion below checks the count only: two names swapped would still compile.
constexpr std::array<std::string_view, 5> nomsDesEtats{"eteinte", "connexion", "allumee", "erreur",
                                                     "nonPriseEnCharge"};
static_assert(nomsDesEtats.size() == AuralinAirPlay::nombreDeCas<EtatPiece::Cas::nonPriseEnCharge>);
} // namespace

EtatPiece EtatPiece::erreur(ErreurPiece erreur) noexcept {
    EtatPiece etat(Cas::erreur);
    etat.erreur_ = std::move(erreur);
    return etat;
}

EtatPiece EtatPiece::nonPriseEnCharge(AuralinAirPlay::ExigenceAcces exigence) noexcept {
    EtatPiece etat(Cas::nonPriseEnCharge);
    etat.exigence_ = exigence;
    return etat;
}

std::string_view EtatPiece::code() const noexcept {
    return nomsDesEtats[static_cast<std::size_t>(cas_)];
}

std::size_t EtatPiece::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    if (erreur_) hacheur.ajoute(*erreur_);
    if (exigence_) hacheur.ajoute(*exigence_);
    return hacheur.valeur();
}

} // namespace Auralin
