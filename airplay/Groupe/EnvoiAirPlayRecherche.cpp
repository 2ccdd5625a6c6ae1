// Finding a speaker again before lighting it: one search per remembered id, all at once, the first answer
// winning.

#include "airplay/Groupe/EnvoiAirPlay.hpp"

#include "fondation/Acteur.hpp"
#include "fondation/RepriseUnique.hpp"
#include "fondation/Tache.hpp"

#include <asio/this_coro.hpp>

namespace AuralinAirPlay {

namespace {

// Shared by the searches of one lighting, all on one strand.
struct Recherches {
    std::optional<DecouverteEnceinte> trouvee;
    // The latest failure that says more than "not found" or "cancelled".
    ErreurAirPlay gardee = ErreurAirPlay::introuvable();
    std::vector<Auralin::Tache<>> taches;
    std::size_t enCours = 0;
    std::shared_ptr<Auralin::RepriseUnique<bool>> toutesFinies = std::make_shared<Auralin::RepriseUnique<bool>>();
};

asio::awaitable<void> cherche(std::shared_ptr<Recherches> recherches, EnvoiAirPlayServices::Cherche service,
                              DecouverteCritere critere) {
    try {
        auto trouvee = co_await service(std::move(critere), EnvoiAirPlay::delaiRecherche, true);
        if (!recherches->trouvee) {
            recherches->trouvee = std::move(trouvee);
            for (const auto& tache : recherches->taches)
                tache.annule();
        }
    } catch (const ErreurAirPlay& erreur) {
        if (erreur.cas() != ErreurAirPlay::Cas::introuvable && erreur.cas() != ErreurAirPlay::Cas::annulee)
            recherches->gardee = erreur;
    }
    if (--recherches->enCours == 0) recherches->toutesFinies->reprend(true);
}

asio::awaitable<DecouverteEnceinte> chercheEnParallele(std::vector<DecouverteCritere> criteres,
                                                       EnvoiAirPlayServices::Cherche service) {
    const auto serie = co_await asio::this_coro::executor;
    auto recherches = std::make_shared<Recherches>();
    for (auto& critere : criteres) {
        // A search may answer before it is even registered; once one has, the others would only be cancelled.
        if (recherches->trouvee) break;
        ++recherches->enCours;
        recherches->taches.push_back(Auralin::lance(serie, cherche(recherches, service, std::move(critere))));
    }
    if (recherches->enCours > 0 && !co_await recherches->toutesFinies->attends(false)) {
        for (const auto& tache : recherches->taches)
            tache.annule();
    }
    for (const auto& tache : recherches->taches)
        co_await tache.resultat();
    if (recherches->trouvee) co_return std::move(*recherches->trouvee);
    // A caller who gave up learns that, rather than a "not found" made of its own cancellation.
    if (co_await Auralin::estAnnulee()) throw ErreurAirPlay::annulee();
    throw recherches->gardee;
}

} // namespace

asio::awaitable<DecouverteEnceinte> EnvoiAirPlay::retrouve(IdentifiantEnceinte enceinte,
                                                           std::vector<IdentifiantEnceinte> membres,
                                                           EnvoiAirPlayServices::Cherche cherche) {
    std::vector<DecouverteCritere> criteres{DecouverteCritere::identifiant(enceinte)};
    for (const auto& membre : membres)
        if (membre != enceinte) criteres.push_back(DecouverteCritere::identifiant(membre));
    const auto executeur = co_await asio::this_coro::executor;
    co_return co_await Auralin::entre(Auralin::nouvelleSerie(executeur),
                                      chercheEnParallele(std::move(criteres), std::move(cherche)));
}

} // namespace AuralinAirPlay
