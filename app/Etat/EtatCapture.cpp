/*
 * Hashes a capture state from its case, process count, rate and, when present, its failure.
 */
#include "app/Etat/EtatCapture.hpp"

#include "fondation/Hachage.hpp"

namespace Auralin {

std::size_t EtatCapture::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_)).ajoute(processus_).ajoute(frequence_);
    if (echec_) hacheur.ajoute(*echec_);
    return hacheur.valeur();
}

} // namespace Auralin
