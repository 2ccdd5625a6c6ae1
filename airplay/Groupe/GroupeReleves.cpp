/*
 * Gathers the engine's figures in two ways: coroutines that ask the outputs for their reports one
 * after another, and plain functions that read the pump's and the ring's counters on the spot. The
 * coroutines take the member list by value, so its shared references keep the outputs alive across
 * the waits.
 */
#include "airplay/Groupe/GroupeReleves.hpp"

#include <utility>

namespace AuralinAirPlay {

asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>>
releveCompteursEnceintes(GroupeMembresReleves membres) {
    std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte> compteurs;
    for (const auto& [id, sorties] : membres) {
        GroupeCompteursEnceinte enceinte;
        for (const auto& sortie : sorties) {
            const auto bilan = co_await sortie->bilan();
            // The clock is read after the wait, so the instant goes with this report rather than
            // with the start of the round.
            enceinte.ajoute(bilan, Auralin::HorlogeContinue::now());
        }
        compteurs.insert_or_assign(id, enceinte);
    }
    co_return compteurs;
}

asio::awaitable<std::vector<GroupeBilanSortie>> releveBilans(std::vector<GroupeBilanSortie> fermes,
                                                             GroupeMembresReleves membres) {
    for (const auto& [id, sorties] : membres)
        for (const auto& sortie : sorties) {
            auto bilan = co_await sortie->bilan();
            fermes.push_back(std::move(bilan));
        }
    co_return fermes;
}

void reportePompe(GroupeCompteursPompe& compteurs, const GroupePompe* pompe,
                  std::optional<Auralin::Instant> debutEnvoi, Auralin::Instant maintenant) {
    // Without a pump the four counts keep what they held, so figures stored earlier are not wiped.
    if (pompe) {
        compteurs.blocsRemis = pompe->blocsRemis();
        compteurs.blocsEnRetard = pompe->blocsEnRetard();
        compteurs.retardMax = pompe->retardMax();
        compteurs.producteurs = static_cast<std::int64_t>(pompe->encodages().size());
    }
    if (debutEnvoi) compteurs.depuisDemarre = maintenant - *debutEnvoi;
}

GroupeCompteursPompe releveCompteursPompe(GroupeCompteursPompe compteurs, const GroupePompe* pompe,
                                          std::optional<Auralin::Instant> debutEnvoi,
                                          const GroupeTamponTempsReel& tampon) {
    reportePompe(compteurs, pompe, debutEnvoi);
    // With no format set, the three ring fields stay as the caller passed them.
    if (compteurs.format) {
        compteurs.imagesEcrites = tampon.imagesEcrites();
        compteurs.imagesEnAttente = tampon.disponibles();
        compteurs.imagesPerdues = tampon.imagesPerdues();
    }
    return compteurs;
}

} // namespace AuralinAirPlay
