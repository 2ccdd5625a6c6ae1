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
    // How much further than the bound covers one of the two arrivals went since `avant`.
    const auto auDela = [&](const Arrivee& avant, double Arrivee::*valeur) {
        const auto duree = std::chrono::duration<double>(present.instant - avant.instant).count();
        return sens * (present.*valeur - avant.*valeur) - borne_ * duree;
    };
    const auto& avant = ilYA(decalage);
    enSuite_ = auDela(avant, &Arrivee::basse) > 0 && auDela(avant, &Arrivee::haute) > 0 ? enSuite_ + 1 : 0;
    if (enSuite_ < suite) return std::nullopt;
    const auto& premiere = ilYA(decalage + suite - 1);
    return Ecart{auDela(premiere, &Arrivee::basse), present.instant - premiere.instant};
}

void GroupeDeriveAuDela::oublie() noexcept {
    nombre_ = 0;
    enSuite_ = 0;
}

} // namespace AuralinAirPlay
