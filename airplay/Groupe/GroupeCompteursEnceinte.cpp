/*
 * Sums device reports into one speaker's totals, from which the resend rate and the hash are then
 * computed.
 */
#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"

#include "fondation/Hachage.hpp"

#include <algorithm>

namespace AuralinAirPlay {

double GroupeCompteursEnceinte::tauxDeReemission() const noexcept {
    // Guards the division while nothing was sent. The casts below keep the fraction: 5 resends
    // over 1,000 packets give 0.005, where integer division would give 0.
    if (paquetsEnvoyes < 1) return 0;
    return static_cast<double>(retransmissionsServies) / static_cast<double>(paquetsEnvoyes);
}

void GroupeCompteursEnceinte::ajoute(const GroupeBilanSortie& bilan, Auralin::Instant maintenant) {
    std::optional<Auralin::Duree> age;
    if (bilan.derniereDemandeDeTemps) age = maintenant - *bilan.derniereDemandeDeTemps;
    // One device that never asked is enough to have no age.
    if (appareils == 0)
        ageDerniereDemandeDeTemps = age;
    else if (ageDerniereDemandeDeTemps && age)
        ageDerniereDemandeDeTemps = std::max(*ageDerniereDemandeDeTemps, *age);
    else
        ageDerniereDemandeDeTemps.reset();

    // Counted only after the age is merged: 0 there means the first device, whose age is taken as
    // it is. Ages of 2 s and 5 s give 5 s; a third device without one clears it, and a fourth
    // cannot bring it back, since the count is then 3.
    ++appareils;
    paquetsEnvoyes += bilan.paquets;
    paquetsDeSilence += bilan.paquetsSilence;
    blocsEnRetard += bilan.blocsEnRetard;
    blocsIgnores += bilan.blocsIgnores;
    paquetsNonPartis += bilan.paquetsNonPartis;
    erreursEnvoi += bilan.erreursEnvoi;
    demandesDeTemps += bilan.demandesDeTemps;
    demandesDeRetransmission += bilan.demandesRetransmission;
    retransmissionsServies += bilan.paquetsRenvoyes;
    paquetsAbsents += bilan.paquetsAbsents;
    maintiensEnEchec += bilan.maintiensEnEchec;
}

std::size_t GroupeCompteursEnceinte::hache() const noexcept {
    Auralin::Hacheur h;
    h.ajoute(appareils).ajoute(paquetsEnvoyes).ajoute(paquetsDeSilence).ajoute(blocsEnRetard).ajoute(blocsIgnores);
    h.ajoute(paquetsNonPartis).ajoute(erreursEnvoi).ajoute(demandesDeTemps);
    // Hashed ahead of the value, so that no age and an age of zero feed different input.
    h.ajoute(ageDerniereDemandeDeTemps.has_value());
    if (ageDerniereDemandeDeTemps) h.ajoute(ageDerniereDemandeDeTemps->count());
    h.ajoute(demandesDeRetransmission).ajoute(retransmissionsServies).ajoute(paquetsAbsents).ajoute(maintiensEnEchec);
    return h.valeur();
}

} // namespace AuralinAirPlay
