/*
 * Defines the state's copies, moves and destructor out of line, and its hash from the case and any
 * error.
 */
#include "airplay/Groupe/GroupeEtatSortie.hpp"

#include "fondation/Hachage.hpp"

namespace AuralinAirPlay {

GroupeEtatSortie::GroupeEtatSortie(const GroupeEtatSortie&) = default;
GroupeEtatSortie::GroupeEtatSortie(GroupeEtatSortie&&) noexcept = default;
GroupeEtatSortie& GroupeEtatSortie::operator=(const GroupeEtatSortie&) = default;
GroupeEtatSortie& GroupeEtatSortie::operator=(GroupeEtatSortie&&) noexcept = default;
GroupeEtatSortie::~GroupeEtatSortie() = default;

std::size_t GroupeEtatSortie::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    // Without an error nothing more is fed, so such states differ by the position of their case
    // alone.
    if (erreur_) hacheur.ajoute(*erreur_);
    return hacheur.valeur();
}

} // namespace AuralinAirPlay
