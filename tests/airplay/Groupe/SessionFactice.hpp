#pragma once
// A session behind the outputs' session seam that plays out its life at once and on demand: it records the
// calls it gets, publishes the states a real session would, fails when told, and reports what the test
// wrote into its report.

#include "airplay/Groupe/GroupeSessionSortie.hpp"

#include "fondation/Flux.hpp"
#include "fondation/Nombres.hpp"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace AuralinTests {

using namespace AuralinAirPlay;

template <typename Etat, typename Bilan> class SessionFactice final : public GroupeSessionSortie<Etat, Bilan> {
public:
    // "ouvre -15.00", "ouvre sans volume", "pause", "reprend", "volume -15.00", "ferme", "coupe".
    std::vector<std::string> appels;
    // Thrown by the next opening, pause, resume or volume; the opening also publishes it.
    std::optional<ErreurAirPlay> echec;
    // What every block handed over becomes.
    GroupeEnvoi envoi{.parti = true, .echec = std::nullopt};
    std::vector<std::uint32_t> blocs;
    Bilan rapport;
    // Subscriptions to the states that have ended.
    int abonnementsFinis = 0;

    void publie(Etat etat) { etats_.publie(std::move(etat)); }

    asio::awaitable<void> ouvre(std::optional<double> volumeDecibels) override {
        appels.push_back(volumeDecibels ? "ouvre " + Auralin::texteFixe(*volumeDecibels, 0, 2) : "ouvre sans volume");
        publie(Etat::ouverture("OPTIONS"));
        if (echec) {
            publie(Etat::erreur(*echec));
            throw *echec;
        }
        publie(Etat::lecture());
        co_return;
    }
    GroupeEnvoi envoie(const AudioBloc& bloc) noexcept override {
        blocs.push_back(bloc.horodatage);
        return envoi;
    }
    asio::awaitable<void> pause() override { return appel("pause", Etat::pause()); }
    asio::awaitable<void> reprend() override { return appel("reprend", Etat::lecture()); }
    asio::awaitable<void> regleVolume(double decibels) override {
        appels.push_back("volume " + Auralin::texteFixe(decibels, 0, 2));
        if (echec) throw *echec;
        co_return;
    }
    asio::awaitable<void> ferme() override {
        appels.push_back("ferme");
        publie(Etat::fermeture());
        publie(Etat::fermee());
        etats_.termine();
        co_return;
    }
    asio::awaitable<void> coupeConnexion() override {
        appels.push_back("coupe");
        co_return;
    }
    typename Auralin::Flux<Etat>::Abonnement etats() override {
        return etats_.abonne(std::numeric_limits<std::size_t>::max(), [this] { ++abonnementsFinis; });
    }
    asio::awaitable<Bilan> bilan() override { co_return rapport; }

private:
    asio::awaitable<void> appel(std::string nom, Etat apres) {
        appels.push_back(std::move(nom));
        if (echec) throw *echec;
        publie(std::move(apres));
        co_return;
    }

    Auralin::Flux<Etat> etats_{Etat::fermee()};
};

} // namespace AuralinTests
