#pragma once
// The instant at which a deadline of `delai` from now falls, without overflow: zero or less is now (already
// passed), and a delay beyond the clock's range is the end of time (never passes).


#include "fondation/HorlogeContinue.hpp"

namespace Auralin {

inline Instant echeanceDans(Duree delai, Instant maintenant = HorlogeContinue::now()) noexcept {
    if (delai <= Duree::zero()) return maintenant;
    if (Instant::max() - maintenant < delai) return Instant::max();
    return maintenant + delai;
}

} // namespace Auralin
