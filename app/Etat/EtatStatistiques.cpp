// The sender's per-room statistics, polled while rooms are on; nothing wakes for them otherwise.

#include "app/Etat/Etat.hpp"

namespace Auralin {

namespace {

constexpr Duree periodeStatistiques = std::chrono::seconds(1);

} // namespace

void Etat::lanceStatistiques() {
    if (!lisStatistiques_) return;
    const std::weak_ptr<Etat> faible = weak_from_this();
    // Polls never overlap: the next second counts from the end of the previous poll.
    boucleStatistiques_ = BoucleAuBesoin(
        principal_, periodeStatistiques,
        [faible] {
            const auto etat = faible.lock();
            // Statistics still published are emptied by one more poll once nothing plays.
            return etat && !etat->arretCommence() &&
                   (!etat->piecesActives().empty() || !etat->statistiques().empty());
        },
        [faible, lis = lisStatistiques_]() -> asio::awaitable<void> {
            const auto etat = faible.lock();
            if (!etat || etat->arretCommence()) co_return;
            co_await etat->releveStatistiques(lis);
        });
}

asio::awaitable<void> Etat::releveStatistiques(LisStatistiques lis) {
    if (piecesActives().empty()) {
        // The sender is not asked at all while nothing plays.
        if (!statistiques().empty()) statistiques.regle({});
        co_return;
    }
    auto lecture = lis();
    const auto compteurs = co_await std::move(lecture);
    if (arretCommence()) co_return;
    std::unordered_map<Id, StatistiquesPiece> converties;
    for (const auto& [id, compteursEnceinte] : compteurs)
        converties.emplace(id, StatistiquesPiece::depuis(compteursEnceinte));
    statistiques.regle(std::move(converties));
}

} // namespace Auralin
