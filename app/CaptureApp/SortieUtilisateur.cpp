/*
 * Looks up the default sink by name among the listed sinks and copies its name and its network and
 * Bluetooth marks.
 */
#include "app/CaptureApp/SortieUtilisateur.hpp"

namespace Auralin {

std::optional<SortieUtilisateur> sortieUtilisateurDepuis(const AuralinPlateforme::EtatSon& etat) {
    for (const auto& puits : etat.puits)
        if (!etat.puitsParDefaut.empty() && puits.nom == etat.puitsParDefaut && puits.etiquette.empty())
            return SortieUtilisateur{puits.nom, puits.reseau, puits.bluetooth};
    return std::nullopt;
}

} // namespace Auralin
