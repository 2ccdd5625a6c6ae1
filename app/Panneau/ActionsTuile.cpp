/*
 * Works out a room tile's toggle, shown level and level step from plain values, changing nothing
 * itself.
 */
#include "app/Panneau/ActionsTuile.hpp"

#include <algorithm>

namespace Auralin {

Bascule basculeDe(EtatTuile etat) {
    switch (etat) {
    case EtatTuile::nonPriseEnCharge:
        return Bascule::rien;
    case EtatTuile::connexion:
    case EtatTuile::allumee:
        return Bascule::eteins;
    case EtatTuile::erreur:
    case EtatTuile::eteinte:
        return Bascule::allume;
    }
    return Bascule::rien;
}

std::optional<double> niveauAffiche(EtatTuile etat, std::optional<double> volumeGeste,
                                    std::optional<double> volumePiece) {
    if (etat != EtatTuile::allumee)
        return std::nullopt;
    return volumeGeste ? volumeGeste : volumePiece.value_or(0);
}

double niveauAjuste(std::optional<double> volumePiece, int sens) {
    const double base = volumePiece.value_or(0);
    // The clamp keeps the ends reachable: 0.98 goes up to 1, 0.03 down to 0. A `sens` of 0 counts
    // as down.
    return sens > 0 ? std::min(base + 0.05, 1.0) : std::max(base - 0.05, 0.0);
}

} // namespace Auralin
