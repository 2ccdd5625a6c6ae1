/*
 * Hashes a speaker state from the position of its case, then from whichever of volume and error it
 * holds.
 */
#include "airplay/Contrat/EtatEnceinte.hpp"

#include "fondation/Hachage.hpp"

namespace AuralinAirPlay {

std::size_t EtatEnceinte::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_));
    if (volume_) hacheur.ajoute(*volume_);
    if (erreur_) hacheur.ajoute(*erreur_);
    return hacheur.valeur();
}

} // namespace AuralinAirPlay
