/*
 * Picks the playing source that started last and words the reason for the log. The choice depends
 * on its arguments alone, so the caller keeps the start instants between passes.
 */
#include "app/Etat/ChoixAutomatique.hpp"

#include "fondation/Nombres.hpp"

#include <cstdint>

namespace Auralin {

std::optional<SourceCapture> dernierAAvoirCommence(const std::vector<SourceCapture>& joueurs,
                                                   const std::unordered_map<SourceCapture, Instant>& debuts,
                                                   Instant maintenant) {
    // `front()` below needs at least one player.
    if (joueurs.empty()) return std::nullopt;
    const auto debut = [&](const SourceCapture& source) {
        const auto trouve = debuts.find(source);
        return trouve == debuts.end() ? maintenant : trouve->second;
    };
    // Only a strictly later start replaces the best so far: starts of 10, 20 and 20 keep the
    // second player, and one missing from `debuts` at 30 beats them.
    auto meilleur = joueurs.front();
    for (const auto& joueur : joueurs)
        if (debut(meilleur) < debut(joueur)) meilleur = joueur;
    return meilleur;
}

std::string raisonChoixAutomatique(std::size_t joueurs, const std::optional<SourceCapture>& sortante) {
    // From two players on, the outgoing source is left out of the text.
    if (joueurs >= 2)
        return "automatique : la dernière à avoir commencé parmi " +
               texteEntier(static_cast<std::int64_t>(joueurs)) + " qui jouent";
    if (!sortante) return "automatique : la seule qui joue";
    return "automatique : la seule qui joue, « " + sortante->libelle() + " » se tait";
}

} // namespace Auralin
