#pragma once
// The state stream of an output: each reader gets the current state at once, then every later state in
// order, none skipped however slowly it reads, and learns when the stream ends (no further value).

#include "airplay/Groupe/GroupeEtatSortie.hpp"

#include "fondation/Flux.hpp"

#include <cstddef>
#include <limits>
#include <utility>

namespace AuralinAirPlay {

class GroupeFluxEtats {
public:
    using Abonnement = Auralin::Flux<GroupeEtatSortie>::Abonnement;

    explicit GroupeFluxEtats(GroupeEtatSortie initial = GroupeEtatSortie::fermee()) : flux_(std::move(initial)) {}

    // Ignored once the stream has ended.
    void publie(GroupeEtatSortie etat) { flux_.publie(std::move(etat)); }
    // Readers still get every state they have not read, then the end.
    void termine() { flux_.termine(); }
    Abonnement abonne() { return flux_.abonne(toutGarder); }

private:
    static constexpr std::size_t toutGarder = std::numeric_limits<std::size_t>::max();
    Auralin::Flux<GroupeEtatSortie> flux_;
};

} // namespace AuralinAirPlay
