/*
 * Turns the startup status read from the system into the state to publish, and gives the fixed
 * texts for both. The switches have no default, so a compiler can warn about a case left out, and
 * what they do not return for falls to the line after them.
 */
#include "app/Etat/EtatOuverture.hpp"

#include "fondation/Nombres.hpp"

namespace Auralin {

using AuralinPlateforme::StatutDemarrage;

EtatOuverture EtatOuverture::depuisStatut(StatutDemarrage statut) noexcept {
    switch (statut) {
    case StatutDemarrage::nonInscrit:
    case StatutDemarrage::introuvable:
        return inactive();
    case StatutDemarrage::inscrit:
        return active();
    case StatutDemarrage::aAutoriser:
        return aApprouver();
    }
    // Reached only by a value that no case above names; the error keeps its number.
    return erreur(ErreurOuverture::etatInconnu(static_cast<std::int64_t>(statut)));
}

std::string_view EtatOuverture::code() const noexcept {
    switch (cas_) {
    case Cas::inactive:
        return "inactive";
    case Cas::active:
        return "active";
    case Cas::aApprouver:
        return "aApprouver";
    case Cas::erreur:
        break;
    }
    return "erreur";
}

std::string libelleJournal(StatutDemarrage statut) {
    switch (statut) {
    case StatutDemarrage::nonInscrit:
        return "non inscrite";
    case StatutDemarrage::inscrit:
        return "inscrite";
    case StatutDemarrage::aAutoriser:
        return "inscrite, à autoriser";
    case StatutDemarrage::introuvable:
        return "non inscrite (jamais inscrite)";
    }
    return "inconnu (" + texteEntier(static_cast<std::int64_t>(statut)) + ")";
}

} // namespace Auralin
