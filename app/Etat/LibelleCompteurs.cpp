/*
 * Builds one log line from a capture's counters by appending clauses in a fixed order. The call,
 * written and lost counts, the longest call and the peak appear in every line, while the other
 * clauses are added only when their counter is at least 1.
 */
#include "app/Etat/LibelleCompteurs.hpp"

#include "app/Etat/LibellesJournal.hpp"

#include "fondation/Nombres.hpp"

namespace Auralin {

std::string libelle(const CompteursCapture& compteurs) {
    std::string texte = texteEntier(compteurs.appels) + " appels, " + texteEntier(compteurs.imagesEcrites) +
                        " images écrites, " + texteEntier(compteurs.imagesPerdues) + " perdues, ";
    if (compteurs.imagesSauteesParLeServeur >= 1)
        texte += "dont " + texteEntier(compteurs.imagesSauteesParLeServeur) + " sautées par le serveur de son, ";
    // The number of stops decides, not the frames: one stop that cost no frame still shows, as
    // "dont 0 de silence".
    if (compteurs.arretsEnregistrement >= 1)
        texte += "dont " + texteEntier(compteurs.imagesSansEnregistrement) +
                 " de silence dans les pièces faute d'enregistrement (" +
                 texteEntier(compteurs.arretsEnregistrement) + " arrêt(s), " +
                 libelle(compteurs.dureeArrets) + " sans enregistrement), ";
    if (compteurs.imagesRefuseesParLEnvoi >= 1)
        texte += "dont " + texteEntier(compteurs.imagesRefuseesParLEnvoi) +
                 " refusées par l'envoi (son tampon plein, ou l'envoi arrêté), ";
    if (compteurs.imagesAuDelaDeLaCopie >= 1)
        texte += "dont " + texteEntier(compteurs.imagesAuDelaDeLaCopie) + " au-delà de la copie d'un cycle, ";
    // No "dont" here: unlike the clauses above, these frames are not presented as a share of the
    // lost ones.
    if (compteurs.imagesEcartees >= 1)
        texte += texteEntier(compteurs.imagesEcartees) + " écartées pendant la bascule, ";
    texte += "plus long appel à ecrit " + texteFixe(compteurs.dureeMaxEcritMicrosecondes, 0, 1) + " µs, ";
    // A zero peak has no finite level in decibels, so words replace the number.
    if (compteurs.crete > 0) return texte + "niveau crête " + texteFixe(compteurs.creteDBFS, 0, 1) + " dBFS";
    return texte + "niveau crête nul (que du silence)";
}

} // namespace Auralin
