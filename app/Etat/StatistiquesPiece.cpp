/*
 * Copies a speaker's counters into a room's statistics and hashes the result.
 */
#include "app/Etat/StatistiquesPiece.hpp"

#include "fondation/Hachage.hpp"

namespace Auralin {

StatistiquesPiece
StatistiquesPiece::depuis(const AuralinAirPlay::GroupeCompteursEnceinte& compteurs) noexcept {
    // Designated initializers must follow the order in which the fields are declared. The rate is
    // taken from the counters' own calculation, not worked out again here.
    return StatistiquesPiece{.appareils = compteurs.appareils,
                             .paquetsEnvoyes = compteurs.paquetsEnvoyes,
                             .reemissions = compteurs.retransmissionsServies,
                             .tauxReemission = compteurs.tauxDeReemission(),
                             .paquetsAbsents = compteurs.paquetsAbsents,
                             .paquetsNonPartis = compteurs.paquetsNonPartis,
                             .demandesDeTemps = compteurs.demandesDeTemps};
}

// Takes in all seven fields that the equality compares; leaving one out would only cause more
// collisions.
std::size_t StatistiquesPiece::hache() const noexcept {
    Hacheur hacheur;
    hacheur.ajoute(appareils).ajoute(paquetsEnvoyes).ajoute(reemissions).ajoute(tauxReemission);
    hacheur.ajoute(paquetsAbsents).ajoute(paquetsNonPartis).ajoute(demandesDeTemps);
    return hacheur.valeur();
}

} // namespace Auralin
