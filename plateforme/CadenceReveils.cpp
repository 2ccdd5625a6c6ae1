/*
 * Keeps one theoretical instant: `reveil` moves it an interval past the later of itself and now,
 * `retenue` measures its lead beyond the tolerance.
 */
#include "plateforme/CadenceReveils.hpp"

#include <algorithm>

namespace AuralinPlateforme {

Auralin::Duree CadenceReveils::retenue(Auralin::Instant maintenant) const noexcept {
    return std::clamp(theorique_ - tolerance_ - maintenant, Auralin::Duree::zero(), intervalle_);
}

void CadenceReveils::reveil(Auralin::Instant maintenant) noexcept {
    theorique_ = std::max(theorique_, maintenant) + intervalle_;
}

} // namespace AuralinPlateforme
