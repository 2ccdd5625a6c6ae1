/*
 * Keeps a sliding window of disable times: the fifth within ten seconds answers false, the sixth
 * true.
 */
#include "app/Etat/FenetreDesactivations.hpp"

#include <algorithm>

namespace Auralin {

bool FenetreDesactivations::note(Instant maintenant) {
    std::erase_if(recentes_,
                  [&](Instant instant) { return instant <= maintenant && maintenant - instant > fenetre; });
    recentes_.push_back(maintenant);
    return recentes_.size() > limite;
}

} // namespace Auralin
