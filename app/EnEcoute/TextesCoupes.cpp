/*
 * Walks the cut texts of one reading and writes a line when its pair is new to `dits_`. The
 * insertion both tests and records the pair, and an empty journal function is not called.
 */
#include "app/EnEcoute/TextesCoupes.hpp"

namespace Auralin {

void TextesCoupes::note(const std::string& lecteur, const ProprietesMpris& proprietes) {
    for (const auto& coupe : proprietes.textesCoupes()) {
        if (!dits_.emplace(lecteur, coupe.cle).second || !journal_) continue;
        journal_("en écoute : « " + lecteur + " » envoie un " + coupe.cle + " de " +
                 std::to_string(coupe.taille) + " octets, coupé à " +
                 std::to_string(ProprietesMpris::tailleTexteMax) +
                 " (dit une fois par lecteur et par champ)");
    }
}

} // namespace Auralin
