/*
 * Gives a capture error its contents and its text. The refused format is the one case built here,
 * because it carries the format's fields. `what` keeps the sentence made by `description`, and the
 * hash reads the fields that equality compares.
 */
#include "app/CaptureApp/ErreurCapture.hpp"

#include "fondation/Hachage.hpp"
#include "fondation/Nombres.hpp"

namespace Auralin {

ErreurCapture ErreurCapture::formatRefuse(bool lineaire, bool flottant, std::uint32_t bits, std::uint32_t canaux,
                                          double frequence) {
    // The status stays 0: no platform call failed, the format itself was turned down.
    ErreurCapture erreur(Cas::formatRefuse, 0);
    erreur.lineaire_ = lineaire;
    erreur.flottant_ = flottant;
    erreur.bits_ = bits;
    erreur.canaux_ = canaux;
    erreur.frequence_ = frequence;
    return erreur;
}

// A refusal of 16-bit integer stereo reads "du PCM linéaire, entier 16 bits, 2 canaux", then the
// rate. The last two cases print no number.
std::string ErreurCapture::description() const {
    const auto statut = texteEntier(statut_);
    switch (cas_) {
    case Cas::creationTap: return "création du tap : erreur " + statut;
    case Cas::lectureFormat: return "format du tap : erreur " + statut;
    case Cas::formatRefuse:
        return std::string("format du tap refusé : l'app ne lit que du PCM linéaire Float32 ; le tap livre ") +
               (lineaire_ ? "du PCM linéaire" : "un format compressé ou inconnu") + ", " +
               (flottant_ ? "flottant" : "entier") + " " + texteEntier(bits_) + " bits, " + texteEntier(canaux_) +
               " canaux, " + texteDouble(frequence_) + " Hz";
    case Cas::agregat: return "périphérique agrégé : erreur " + statut;
    case Cas::fonctionLecture: return "fonction de lecture : erreur " + statut;
    case Cas::demarrage: return "démarrage de la lecture : erreur " + statut;
    case Cas::changementProcessus: return "changement de processus du tap : erreur " + statut;
    case Cas::pasDeTap: return "changement de processus : pas de tap";
    case Cas::aucunCycle:
        return "lecture lancée, aucun cycle reçu du serveur de son alors qu'une cible sort du son (capture refusée "
               "sans erreur ?)";
    }
    // Reached only by a value outside the enumeration, since each case returns.
    return {};
}

const char* ErreurCapture::what() const noexcept {
    // Built at the first call and kept in the object, so the returned pointer lives as long as the
    // error is neither destroyed nor assigned to.
    if (texte_.empty()) texte_ = description();
    return texte_.c_str();
}

// `texte_` stays out: otherwise calling `what` would change the hash of an error. A field added to
// `operator==` belongs here too.
std::size_t ErreurCapture::hache() const noexcept {
    return Hacheur()
        .ajoute(static_cast<int>(cas_))
        .ajoute(statut_)
        .ajoute(lineaire_)
        .ajoute(flottant_)
        .ajoute(bits_)
        .ajoute(canaux_)
        .ajoute(frequence_)
        .valeur();
}

} // namespace Auralin
