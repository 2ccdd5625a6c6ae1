#pragma once
// How often a loop thread may wake: a burst of `rafale` wake-ups at once, then one per `intervalle` while they
// keep coming (a cell-rate rule: each wake-up moves a theoretical instant one interval on, and a wake-up that
// comes more than the burst ahead of it is held back). A thread that waits out the hold-back before it looks
// for what happened then takes everything that came meanwhile in one wake-up.

#include "fondation/HorlogeContinue.hpp"

namespace AuralinPlateforme {

class CadenceReveils {
public:
    CadenceReveils(int rafale, Auralin::Duree intervalle) noexcept
        : intervalle_(intervalle), tolerance_((rafale - 1) * intervalle) {}

    // How long to wait before the next wake-up: zero while the burst lasts, one interval at most.
    Auralin::Duree retenue(Auralin::Instant maintenant) const noexcept;
    // A wake-up at `maintenant`.
    void reveil(Auralin::Instant maintenant) noexcept;

private:
    Auralin::Duree intervalle_;
    Auralin::Duree tolerance_;
    Auralin::Instant theorique_{};
};

} // namespace AuralinPlateforme
