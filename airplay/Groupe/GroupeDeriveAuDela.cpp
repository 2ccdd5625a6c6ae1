/*
 * Keeps the last ten measures of two arrivals in a ring and reports once six comparisons in a row
 * find both moved beyond what the bound covers. Each measure is stored as given and as a running
 * total that leaves sudden moves out: the comparisons read the totals, the reported distance the
 * values as given. Each total builds on the one before, so measures must come in time order.
 */
#include "airplay/Groupe/GroupeDeriveAuDela.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace AuralinAirPlay {

namespace {

double secondes(Auralin::Instant debut, Auralin::Instant fin) noexcept {
    return std::chrono::duration<double>(fin - debut).count();
}

} // namespace

// Counts back from the newest measure. `mesures` must stay below `nombre_`, or the unsigned
// subtraction wraps, and below the ring's size, or a newer measure answers.
const GroupeDeriveAuDela::Arrivee& GroupeDeriveAuDela::ilYA(std::size_t mesures) const noexcept {
    return dernieres_[(nombre_ - 1 - mesures) % dernieres_.size()];
}

// The new measure's arrival less the moves left out so far, and its own if it strays from the pace held.
GroupeDeriveAuDela::Extremes GroupeDeriveAuDela::garde(const Arrivee& nouvelle) noexcept {
    if (nombre_ == 0) return nouvelle.mesuree;
    const auto& derniere = ilYA(0);
    const auto& debut = ilYA(std::min<std::size_t>(nombre_ - 1, decalage));
    const double duree = secondes(debut.instant, derniere.instant);
    Extremes gardee{};
    for (std::size_t i = 0; i < gardee.size(); ++i) {
        const double mouvement = nouvelle.mesuree[i] - derniere.mesuree[i];
        // With a single earlier measure `debut` is `derniere` itself, so the time is 0 and the
        // pace counts as 0.
        const double allure = duree > 0 ? (derniere.gardee[i] - debut.gardee[i]) / duree : 0;
        const double ecartAllure = mouvement - allure * secondes(derniere.instant, nouvelle.instant);
        const bool laisse = std::abs(ecartAllure) > saut || ecartAllure * sauts_[i] > 0;
        // A move left out only because it follows a step stores 0, which ends the exclusion: of
        // strays of -50, -10 and -10 ms, the third counts.
        sauts_[i] = std::abs(ecartAllure) > saut ? ecartAllure : 0;
        gardee[i] = derniere.gardee[i] + (laisse ? 0 : mouvement);
    }
    return gardee;
}

std::optional<GroupeDeriveAuDela::Ecart> GroupeDeriveAuDela::mesure(double basse, double haute,
                                                                    double ecart) noexcept {
    Arrivee nouvelle{Auralin::HorlogeContinue::now(), {basse, haute}, {}};
    nouvelle.gardee = garde(nouvelle);
    dernieres_[nombre_ % dernieres_.size()] = nouvelle;
    ++nombre_;
    if (nombre_ <= decalage || ecart == 0) {
        enSuite_ = 0;
        return std::nullopt;
    }
    const double sens = ecart > 0 ? 1 : -1;
    // How much further than the bound covers an arrival went, from `avant` at `debut` to `apres` at `fin`.
    const auto auDela = [&](double avant, double apres, Auralin::Instant debut, Auralin::Instant fin) {
        return sens * (apres - avant) - borne_ * secondes(debut, fin);
    };
    // Over the whole span and over each of its halves, both arrivals as kept.
    const auto auDelaDe = [&](const Arrivee& avant, const Arrivee& apres) {
        const auto pour = [&](std::size_t i) {
            return auDela(avant.gardee[i], apres.gardee[i], avant.instant, apres.instant) > 0;
        };
        return pour(0) && pour(1);
    };
    const auto& present = ilYA(0);
    const auto& avant = ilYA(decalage);
    const auto& milieu = ilYA(decalage / 2);
    const bool partout = auDelaDe(avant, present) && auDelaDe(avant, milieu) && auDelaDe(milieu, present);
    enSuite_ = partout ? enSuite_ + 1 : 0;
    if (enSuite_ < suite) return std::nullopt;
    // Six comparisons in a row take ten measures, so the ring's oldest slot is filled by now.
    const auto& premiere = ilYA(decalage + suite - 1);
    return Ecart{auDela(premiere.mesuree[0], present.mesuree[0], premiere.instant, present.instant),
                 present.instant - premiere.instant};
}

void GroupeDeriveAuDela::oublie() noexcept {
    // The ring keeps its old values: at a count of 0, `garde` reads none of them.
    nombre_ = 0;
    enSuite_ = 0;
    sauts_ = {};
}

} // namespace AuralinAirPlay
