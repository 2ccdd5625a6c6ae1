/*
 * Formats durations and speaker states for the log, with numbers going through `texteFixe` at two
 * decimals.
 */
#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Nombres.hpp"

#include <chrono>

namespace Auralin {

double secondes(Duree duree) noexcept {
    // A floating-point count keeps the fraction: 1500 ms gives 1.5, not 1.
    return std::chrono::duration<double>(duree).count();
}

std::string libelle(Duree duree) {
    return texteFixe(secondes(duree), 0, 2) + " s";
}

std::string libelleJournal(const AuralinAirPlay::EtatEnceinte& etat) {
    using Cas = AuralinAirPlay::EtatEnceinte::Cas;
    switch (etat.cas()) {
    case Cas::allumee: return "allumée, volume " + texteFixe(etat.volume().value_or(0), 0, 2);
    case Cas::erreur: {
        // Dereferenced without a test: this relies on the state carrying an error whenever its
        // case is `erreur`.
        const auto& erreur = *etat.erreur();
        std::string texte = "erreur : " + erreur.description();
        if (const auto detail = erreur.detailTechnique()) texte += " (" + *detail + ")";
        return texte;
    }
    case Cas::eteinte: return "éteinte";
    // Leaves the switch for the final return, so every path returns a text.
    case Cas::connexion: break;
    }
    return "connexion";
}

} // namespace Auralin
