#include "airplay/Groupe/GroupeDeriveAuDela.hpp"

#include <chrono>

namespace AuralinAirPlay {

const GroupeDeriveAuDela::Arrivee& GroupeDeriveAuDela::ilYA(std::size_t mesures) const noexcept {
    return dernieres_[(nombre_ - 1 - mesures) % dernieres_.size()];
}

std::optional<GroupeDeriveAuDela::Ecart> GroupeDeriveAuDela::mesure(double basse, double haute,
                                                                    double ecart) noexcept {
    dernieres_[nombre_ % dernieres_.size()] = {Auralin::HorlogeContinue::now(), basse, haute};
    ++nombre_;
    if (nombre_ <= decalage || ecart == 0) {
        enSuite_ = 0;
        return std::nullopt;
    }
    const double sens = ecart > 0 ? 1 : -1;
    const auto& present = ilYA(0);
    // How much further than the bound covers one of the two arrivals went from `avant` to `apres`.
    const auto auDela = [&](const Arrivee& avant, const Arrivee& apres, double Arrivee::*valeur) {
        const auto duree = std::chrono::duration<double>(apres.instant - avant.instant).count();
        return sens * (apres.*valeur - avant.*valeur) - borne_ * duree;
    };
    // Over the whole span and over each of its halves: a step moves the arrival within one half only.
    const auto auDelaDe = [&](const Arrivee& avant, const Arrivee& apres) {
        return auDela(avant, apres, &Arrivee::basse) > 0 && auDela(avant, apres, &Arrivee::haute) > 0;
    };
    const auto& avant = ilYA(decalage);
    const auto& milieu = ilYA(decalage / 2);
    const bool partout = auDelaDe(avant, present) && auDelaDe(avant, milieu) && auDelaDe(milieu, present);
    enSuite_ = partout ? enSuite_ + 1 : 0;
    if (enSuite_ < suite) return std::nullopt;
    const auto& premiere = ilYA(decalage + suite - 1);
    return Ecart{auDela(premiere, present, &Arrivee::basse), present.instant - premiere.instant};
}

void GroupeDeriveAuDela::oublie() noexcept {
    nombre_ = 0;
    enSuite_ = 0;
}

} // namespace AuralinAirPlay
