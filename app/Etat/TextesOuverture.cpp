/*
 * Words the login item's state, and splits a failure further by what macOS refused, with the
 * number that came with it.
 */
#include "app/Etat/TextesOuverture.hpp"

#include "app/Etat/Texte.hpp"

namespace Auralin::Texte {

std::string ouverture(const EtatOuverture& etat) {
    switch (etat.cas()) {
    case EtatOuverture::Cas::inactive:
        return t("no");
    case EtatOuverture::Cas::active:
        return t("yes");
    case EtatOuverture::Cas::aApprouver:
        return t("to allow in System Settings > General > Login Items & Extensions");
    case EtatOuverture::Cas::erreur:
        break;
    }
    // Only the error case gets here, so the state must hold an error; the three others returned
    // above.
    const auto& erreur = *etat.erreur();
    switch (erreur.cas()) {
    case ErreurOuverture::Cas::inscription:
        return t("registration refused by macOS (code %lld)", {erreur.nombre()});
    case ErreurOuverture::Cas::retrait:
        return t("removal refused by macOS (code %lld)", {erreur.nombre()});
    // The number is here the state that wasn't recognised, not the code of a refusal.
    case ErreurOuverture::Cas::etatInconnu:
        break;
    }
    return t("unknown macOS state (%lld)", {erreur.nombre()});
}

std::string ligneOuverture(const EtatOuverture& etat) {
    return t("open at login: %@", {ouverture(etat)});
}

} // namespace Auralin::Texte
