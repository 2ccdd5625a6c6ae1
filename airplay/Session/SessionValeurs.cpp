// Hashing and texts of the session's value types.

#include "airplay/Session/SessionCible.hpp"
#include "airplay/Session/SessionEtape.hpp"
#include "airplay/Session/SessionEtat.hpp"
#include "airplay/Session/SessionVolumeFinal.hpp"

#include "fondation/Hachage.hpp"
#include "fondation/Nombres.hpp"

namespace AuralinAirPlay {

std::size_t SessionCible::hache() const noexcept {
    Auralin::Hacheur hacheur;
    // Whether a volume was announced is fed apart from its value, so a target without a volume and
    // one announced at 0 dB give the hasher different input.
    hacheur.ajoute(nom).ajoute(hote).ajoute(port).ajoute(volumeAnnonceDecibels.has_value());
    if (volumeAnnonceDecibels) hacheur.ajoute(*volumeAnnonceDecibels);
    return hacheur.valeur();
}

std::size_t SessionEtat::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_)).ajoute(etape_);
    if (erreur_) hacheur.ajoute(*erreur_);
    return hacheur.valeur();
}

std::size_t SessionEtape::hache() const noexcept {
    Auralin::Hacheur hacheur;
    // A missing status goes in as -1, and the presence flag after it keeps that apart from a
    // status that really is -1.
    hacheur.ajoute(nom).ajoute(statut.value_or(-1)).ajoute(statut.has_value()).ajoute(duree.count());
    if (erreur) hacheur.ajoute(*erreur);
    return hacheur.valeur();
}

// Feeds the three fields that the defaulted equality compares, the case as its position in the
// enumeration.
std::size_t SessionVolumeFinal::hache() const noexcept {
    Auralin::Hacheur hacheur;
    hacheur.ajoute(static_cast<int>(cas_)).ajoute(decibels_).ajoute(parSecours_);
    return hacheur.valeur();
}

std::string SessionVolumeFinal::description() const {
    const auto dB = [](double valeur) { return Auralin::texteFixe(valeur, 0, 1) + " dB"; };
    switch (cas_) {
    case Cas::laisse:
        return "volume laissé à " + dB(decibels_);
    case Cas::remis:
        return "volume remis à " + dB(decibels_) + (parSecours_ ? " par une connexion de secours" : "") +
               ", relu sur l'enceinte";
    case Cas::nonRemis:
        return "volume non remis : valeur d'origine " + dB(decibels_);
    // The case without a volume leaves the switch for the final return, so decibels_, which is 0
    // here, is not shown. With no default label, a compiler can still warn about a case added
    // later.
    case Cas::nonTouche:
        break;
    }
    return "volume non touché";
}

} // namespace AuralinAirPlay
