/*
 * Works out how a room tile looks, without keeping any state. One function turns the room's state
 * and flags into the trailing part, the opacities and the switches of the row; the other gives the
 * colours for a light or dark appearance. Both build a fresh value, so equal inputs give equal
 * results.
 */
#include "app/Panneau/AllureTuile.hpp"

namespace Auralin {

AllureTuile AllureTuile::de(const EntreesAllureTuile& e) {
    AllureTuile aspect;
    const bool active = e.etat == EtatTuile::connexion || e.etat == EtatTuile::allumee;
    switch (e.etat) {
    case EtatTuile::erreur:
        aspect.suite = Suite::avertissement;
        break;
    case EtatTuile::nonPriseEnCharge:
        break;
    case EtatTuile::eteinte:
        // A room waiting for music says so even when it is not seen on the network.
        if (e.aReprendre)
            aspect.suite = Suite::attenteMusique;
        else if (!e.vue)
            aspect.suite = Suite::horsReseau;
        break;
    case EtatTuile::connexion:
        aspect.suite = Suite::connexion;
        break;
    case EtatTuile::allumee:
        aspect.suite = e.volumeRefuse ? Suite::avertissement : Suite::barres;
        break;
    }
    aspect.opacite = e.etat == EtatTuile::nonPriseEnCharge ? 0.55 : 1;
    // An unseen room keeps its name at full strength while it connects or is on. Off, unseen and
    // with aReprendre set, it gives attenteMusique and a name at 0.6.
    aspect.opaciteNom = e.vue || active ? 1 : 0.6;
    aspect.active = active;
    aspect.boutonAction = e.explication && e.action;
    aspect.ligneStatistiques = e.montreStatistiques && active;
    aspect.accessible = e.etat != EtatTuile::nonPriseEnCharge;
    aspect.reglable = e.etat == EtatTuile::allumee;
    return aspect;
}

CouleursTuile CouleursTuile::de(bool sombre) {
    CouleursTuile c;
    c.fond = Couleur::encre(sombre, sombre ? 0.1 : 0.06);
    c.fondActif = Couleur::encre(sombre, sombre ? 0.2 : 0.12);
    c.bord = Couleur::encre(sombre, sombre ? 0.14 : 0.06);
    c.remplissage = sombre ? Couleur::encre(true, 0.96) : Couleur{28 / 255.0, 28 / 255.0, 30 / 255.0, 0.92};
    c.icone = Couleur::encre(sombre, 1);
    c.nom = Couleur::encre(sombre, 0.94);
    // The ink goes against the fill: white on the dark fill (28 of 255), dark (20 of 255) in the
    // dark appearance.
    c.encreSurRemplissage = sombre ? Couleur{20 / 255.0, 20 / 255.0, 20 / 255.0, 0.94} : Couleur{1, 1, 1, 0.94};
    c.texteEtat = Couleur::encre(sombre, 0.6);
    c.explication = Couleur::encre(sombre, 0.66);
    return c;
}

} // namespace Auralin
