// The facade's construction, its hand-overs to the engine and the memory, and the lighting with its
// remembering.

#include "airplay/Groupe/EnvoiAirPlay.hpp"

#include "airplay/Groupe/GroupeSorties.hpp"

#include "fondation/Tache.hpp"

#include <algorithm>

namespace AuralinAirPlay {

struct EnvoiAirPlay::Parties {
    asio::any_io_executor executeur;
    EnvoiAirPlayServices services;
    AudioEncodage encodage;
    std::shared_ptr<GroupeTamponTempsReel> tampon;
    std::shared_ptr<GroupeMoteur> moteur;
    std::shared_ptr<GroupeMemoire> memoire;
    RaopReglages reglagesRaop;
};

namespace {

// Runs `operation` while holding the facade's parts, so that releasing the facade meanwhile cuts nothing.
template <typename T, typename Parties>
// The parts travel as a parameter: a coroutine keeps its parameters for its whole run.
asio::awaitable<T> enTenant(std::shared_ptr<const Parties> /*tenues*/, asio::awaitable<T> operation) {
    co_return co_await std::move(operation);
}

} // namespace

EnvoiAirPlay::EnvoiAirPlay(asio::any_io_executor executeur)
    : EnvoiAirPlay(executeur, EnvoiAirPlayServices::depuis(Decouverte::cree(executeur), &groupeSorties)) {}

EnvoiAirPlay::EnvoiAirPlay(asio::any_io_executor executeur, EnvoiAirPlayServices services, AudioEncodage encodage,
                           std::optional<std::filesystem::path> fichierReprise, RaopReglages reglagesRaop) {
    auto tampon = std::make_shared<GroupeTamponTempsReel>();
    auto moteur = GroupeMoteur::cree(executeur, encodage, tampon); // the one step that can fail
    auto memoire = std::make_shared<GroupeMemoire>(fichierReprise.value_or(GroupeMemoire::fichierParDefaut()));
    parties_ = std::make_shared<const Parties>(Parties{std::move(executeur), std::move(services), encodage,
                                                       std::move(tampon), std::move(moteur), std::move(memoire),
                                                       std::move(reglagesRaop)});
}

EnvoiAirPlay::~EnvoiAirPlay() {
    Auralin::lance(parties_->executeur, [moteur = parties_->moteur] { return moteur->arrete(); });
    // A subscriber may outlive the facade (the application's state while it quits): without this, a device's
    // retry would keep the executor busy for seconds after everything else has stopped.
    if (parties_->services.ferme) parties_->services.ferme();
}

Auralin::Flux<std::vector<Enceinte>>::Abonnement EnvoiAirPlay::enceintesVues() {
    // A stream of its own per reader, fed by a task over a discovery subscription of its own: each list of
    // grouped speakers as the list of their descriptions, skipped when it equals the last one given.
    auto vues = std::make_shared<Auralin::Flux<std::vector<Enceinte>>>();
    auto lecteur = Auralin::lance(
        parties_->executeur,
        [](std::shared_ptr<Auralin::Flux<std::vector<Enceinte>>> flux,
           Decouverte::Abonnement source) -> asio::awaitable<void> {
            std::optional<std::vector<Enceinte>> derniere;
            while (auto groupees = co_await source.prochain()) {
                std::vector<Enceinte> liste;
                liste.reserve(groupees->size());
                for (const auto& groupee : *groupees)
                    liste.push_back(groupee.enceinte);
                if (liste == derniere) continue;
                derniere = liste;
                flux->publie(std::move(liste));
            }
            flux->termine();
        }(vues, parties_->services.enceintes()));
    return vues->abonne(1, [lecteur] { lecteur.annule(); });
}

Auralin::Flux<std::vector<std::string>>::Abonnement EnvoiAirPlay::recepteursAirPlay1Seul() {
    return parties_->services.recepteursAirPlay1Seul();
}

Auralin::Flux<EtatsEnceintes>::Abonnement EnvoiAirPlay::etatsEnceintes() { return parties_->moteur->fluxEtats(); }

asio::awaitable<void> EnvoiAirPlay::allume(IdentifiantEnceinte enceinte) {
    return [](std::shared_ptr<const Parties> parties, IdentifiantEnceinte id) -> asio::awaitable<void> {
        auto membres = parties->memoire->membres(id);
        GroupeMoteur::Prepare prepare = [parties, id, membres] {
            return [](std::shared_ptr<const Parties> p, IdentifiantEnceinte i,
                      std::vector<IdentifiantEnceinte> m) -> asio::awaitable<GroupeMoteur::Preparation> {
                auto trouvee = co_await retrouve(std::move(i), std::move(m), p->services.cherche);
                auto sorties = p->services.sorties(trouvee, p->encodage, p->reglagesRaop);
                co_return GroupeMoteur::Preparation{std::move(trouvee.enceinte), std::move(sorties)};
            }(parties, id, membres);
        };
        co_await allumeAvec(parties, std::move(id), std::move(prepare));
    }(parties_, std::move(enceinte));
}

asio::awaitable<void> EnvoiAirPlay::allume(DecouverteEnceinte enceinte) {
    auto id = enceinte.id();
    GroupeMoteur::Prepare prepare = [parties = parties_, enceinte = std::move(enceinte)] {
        return [](std::shared_ptr<const Parties> p, DecouverteEnceinte e) -> asio::awaitable<GroupeMoteur::Preparation> {
            auto sorties = p->services.sorties(e, p->encodage, p->reglagesRaop);
            co_return GroupeMoteur::Preparation{std::move(e.enceinte), std::move(sorties)};
        }(parties, enceinte);
    };
    return allumeAvec(parties_, std::move(id), std::move(prepare));
}

asio::awaitable<void> EnvoiAirPlay::allumeAvec(std::shared_ptr<const Parties> parties, IdentifiantEnceinte id,
                                               GroupeMoteur::Prepare prepare) {
    auto allumee = co_await parties->moteur->allume(id, std::move(prepare));
    // None: lit already, or lit by another call, which remembers it itself.
    if (allumee) co_await retiens(std::move(parties), std::move(id), std::move(*allumee));
}

// Remembers the speaker lit under `id` with its members, and the id it was found under when a remembered
// member answered the search; forgets it again when a turning off came in meanwhile.
asio::awaitable<void> EnvoiAirPlay::retiens(std::shared_ptr<const Parties> parties, IdentifiantEnceinte id,
                                            Enceinte allumee) {
    auto membres = std::move(allumee.membres);
    if (allumee.id != id && std::ranges::find(membres, allumee.id) == membres.end()) membres.push_back(allumee.id);
    co_await parties->memoire->retiens(id, std::move(membres));
    const bool encoreAllumee = co_await parties->moteur->estAllumee(id);
    if (!encoreAllumee) co_await parties->memoire->oublie(std::move(id));
}

asio::awaitable<void> EnvoiAirPlay::eteins(IdentifiantEnceinte enceinte) {
    return [](std::shared_ptr<const Parties> parties, IdentifiantEnceinte id) -> asio::awaitable<void> {
        co_await parties->moteur->eteins(id);
        co_await parties->memoire->oublie(std::move(id));
    }(parties_, std::move(enceinte));
}

asio::awaitable<void> EnvoiAirPlay::regleVolume(double niveau, IdentifiantEnceinte pour) {
    return enTenant(parties_, parties_->moteur->regleVolume(niveau, std::move(pour)));
}

asio::awaitable<void> EnvoiAirPlay::demarre(FormatEntree format) {
    return enTenant(parties_, parties_->moteur->demarre(format));
}

std::int64_t EnvoiAirPlay::ecrit(const float* echantillons, std::int64_t images) noexcept {
    return parties_->tampon->ecrit(echantillons, images);
}

asio::awaitable<void> EnvoiAirPlay::pause() { return enTenant(parties_, parties_->moteur->pause()); }

asio::awaitable<void> EnvoiAirPlay::reprend() { return enTenant(parties_, parties_->moteur->reprend()); }

asio::awaitable<void> EnvoiAirPlay::arrete() { return enTenant(parties_, parties_->moteur->arrete()); }

asio::awaitable<std::vector<IdentifiantEnceinte>> EnvoiAirPlay::dernieresEnceintesAllumees() {
    co_return parties_->memoire->identifiants();
}

asio::awaitable<GroupeCompteursPompe> EnvoiAirPlay::compteursPompe() {
    return enTenant(parties_, parties_->moteur->compteursPompe());
}

asio::awaitable<std::unordered_map<IdentifiantEnceinte, GroupeCompteursEnceinte>> EnvoiAirPlay::compteursEnceintes() {
    return enTenant(parties_, parties_->moteur->compteursEnceintes());
}

asio::awaitable<DecouverteEnceinte> EnvoiAirPlay::retrouve(IdentifiantEnceinte enceinte) {
    auto membres = parties_->memoire->membres(enceinte);
    return retrouve(std::move(enceinte), std::move(membres), parties_->services.cherche);
}

EnvoiAirPlayServices EnvoiAirPlayServices::depuis(std::shared_ptr<Decouverte> decouverte, Fabrique sorties) {
    EnvoiAirPlayServices services;
    services.enceintes = [decouverte] { return decouverte->enceintes(); };
    services.recepteursAirPlay1Seul = [decouverte] { return decouverte->recepteursAirPlay1Seul(); };
    services.cherche = [decouverte](DecouverteCritere critere, Auralin::Duree delai, bool relire) {
        return [](std::shared_ptr<Decouverte> d, DecouverteCritere c, Auralin::Duree t,
                  bool r) -> asio::awaitable<DecouverteEnceinte> {
            co_return co_await d->cherche(std::move(c), t, r);
        }(decouverte, std::move(critere), delai, relire);
    };
    services.sorties = std::move(sorties);
    services.ferme = [decouverte] { decouverte->ferme(); };
    return services;
}

} // namespace AuralinAirPlay
