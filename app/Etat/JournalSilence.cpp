/*
 * Words the cause of a silence for the log: the tests run in a fixed order and the first that
 * holds returns, so a failed capture hides any later cause.
 */
#include "app/Etat/JournalSilence.hpp"

namespace Auralin {

std::string pourquoiSilence(bool echec, bool muette, bool sortDuSon, std::optional<LectureDite> dite) {
    if (echec) return "joue, mais la capture est en échec (rien n'est envoyé)";
    if (muette) return "ne sort que des zéros";
    // Past this line `dite` holds a value, which the dereferences below need.
    if (!sortDuSon || !dite) return "ne sort plus de son";
    const char* etat = *dite == LectureDite::joue    ? "en lecture"
                       : *dite == LectureDite::pause ? "en pause"
                                                     : "arrêtée";
    return std::string("se dit ") + etat + " (sa sortie reste ouverte)";
}

} // namespace Auralin
