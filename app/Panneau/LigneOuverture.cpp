/*
 * Turns the login item's state into a check mark and an optional note; the error cases share one
 * note and differ only in the mark.
 */
#include "app/Panneau/LigneOuverture.hpp"

#include "app/Etat/Texte.hpp"

namespace Auralin {

LigneOuverture LigneOuverture::de(const EtatOuverture& ouverture, bool preference) {
    switch (ouverture.cas()) {
    case EtatOuverture::Cas::active:
        return {true, std::nullopt};
    case EtatOuverture::Cas::inactive:
        return {false, std::nullopt};
    case EtatOuverture::Cas::aApprouver:
        // Checked although approval is pending, so a click asks for removal.
        return {true, Texte::t("Allow it in System Settings > General > Login Items & Extensions")};
    case EtatOuverture::Cas::erreur:
        break;
    }
    const auto refus = Texte::t("macOS couldn’t change this setting");
    // Only the error case gets here, so there is an error to dereference.
    switch (ouverture.erreur()->cas()) {
    case ErreurOuverture::Cas::inscription:
        return {false, refus};
    case ErreurOuverture::Cas::retrait:
        return {true, refus};
    case ErreurOuverture::Cas::etatInconnu:
        break;
    }
    return {preference, refus};
}

} // namespace Auralin
