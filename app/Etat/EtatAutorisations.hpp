/*
 * Groups four permission values into one that can be compared and hashed as a whole, and tells
 * whether playing still lacks something. Equality and the hash both cover the four fields, so a
 * change in one of them alone makes a different value.
 */
#pragma once
// The four permissions shown together by the panel and the menu.

#include "app/Etat/AutorisationAccessibilite.hpp"
#include "app/Etat/AutorisationCapture.hpp"
#include "app/Etat/AutorisationPilotage.hpp"
#include "app/Etat/AutorisationReseauLocal.hpp"

#include "fondation/Hachage.hpp"

#include <cstddef>
#include <functional>

namespace Auralin {

struct EtatAutorisations {
    AutorisationReseauLocal reseauLocal = AutorisationReseauLocal::enAttente;
    AutorisationCapture capture = AutorisationCapture::aDemander;
    AutorisationPilotage pilotage = AutorisationPilotage::sansObjet();
    AutorisationAccessibilite accessibilite = AutorisationAccessibilite::nonAccordee;

    // Nothing needed for playing is missing; the volume keys do not count.
    bool rienADemander() const noexcept {
        // An unknown capture permission passes, and so does a local network still being waited
        // for: there only a probable refusal counts. The default values answer false, because
        // capture starts at aDemander.
        return reseauLocal != AutorisationReseauLocal::probablementRefusee &&
               (capture == AutorisationCapture::inconnue || capture == AutorisationCapture::accordee) &&
               pilotage.cas() == AutorisationPilotage::Cas::sansObjet;
    }

    friend bool operator==(const EtatAutorisations&, const EtatAutorisations&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::EtatAutorisations> {
    std::size_t operator()(const Auralin::EtatAutorisations& e) const noexcept {
        return Auralin::Hacheur()
            .ajoute(e.reseauLocal)
            .ajoute(e.capture)
            .ajoute(e.pilotage)
            .ajoute(e.accessibilite)
            .valeur();
    }
};
