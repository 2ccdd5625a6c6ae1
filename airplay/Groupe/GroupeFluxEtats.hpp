#pragma once
// The state stream of an output: each reader gets the current state at once, then every later state in
// order, none skipped however slowly it reads, and learns when the stream ends (no further value).

#include "airplay/Groupe/GroupeEtatSortie.hpp"

#include "fondation/Flux.hpp"

#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

namespace AuralinAirPlay {

class GroupeFluxEtats {
public:
    using Abonnement = Auralin::Flux<GroupeEtatSortie>::Abonnement;

    explicit GroupeFluxEtats(GroupeEtatSortie initial = GroupeEtatSortie::fermee()) : flux_(std::move(initial)) {}
    // No state yet: readers wait for the first one (a relay that has not heard from its source).
    struct SansEtat {};
    explicit GroupeFluxEtats(SansEtat) {}

    // Ignored once the stream has ended.
    void publie(GroupeEtatSortie etat) { flux_.publie(std::move(etat)); }
    // Readers still get every state they have not read, then the end.
    void termine() { flux_.termine(); }
    // `surFin` runs once when the subscription ends, whoever ends it.
    Abonnement abonne(std::function<void()> surFin = {}) { return flux_.abonne(toutGarder, std::move(surFin)); }

private:
    static constexpr std::size_t toutGarder = std::numeric_limits<std::size_t>::max();
    Auralin::Flux<GroupeEtatSortie> flux_;
};

} // namespace AuralinAirPlay
