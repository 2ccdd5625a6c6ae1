#pragma once
// The engine on virtual time over fake outputs whose awaits stop at gates the test opens, so that a test
// can land any call of the engine at any await of another.

#include "airplay/Groupe/GroupeMoteur.hpp"

#include "fondation/Flux.hpp"
#include "fondation/Nombres.hpp"
#include "fondation/Tache.hpp"
#include "tests/airplay/Groupe/ProducteurDefaillant.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace AuralinTests {

using namespace AuralinAirPlay;

// Closed until `ouvre()`; every wait at it then passes.
class Porte {
public:
    asio::awaitable<void> passe() {
        auto lecture = etat_.abonne();
        while (auto ouverte = co_await lecture.prochain())
            if (*ouverte) co_return;
    }
    void ouvre() { etat_.publie(true); }

private:
    Auralin::Flux<bool> etat_{false};
};

// The room most tests turn on.
inline const auto salon = IdentifiantEnceinte("salon");

// A speaker known by its name alone, which is also its id.
inline Enceinte enceinteNommee(const std::string& nom) {
    return Enceinte{.id = IdentifiantEnceinte(nom),
                    .nom = nom,
                    .modele = "",
                    .genre = GenreEnceinte::autre,
                    .adresses = {},
                    .acces = ExigenceAcces::aucune(),
                    .volumeInitial = std::nullopt,
                    .membres = {}};
}

// What happened to the fake outputs, in order: "ouvre G", "volume G 0.5", "vide G", "ferme G"…
using Appels = std::vector<std::string>;

class SortieFactice final : public GroupeSortie {
public:
    SortieFactice(std::string nom, Appels& appels, bool pilote = true, AudioEncodage encodage = AudioEncodage::pcm)
        : id_(nom), nom_(std::move(nom)), encodage_(encodage), pilote_(pilote), appels_(appels) {}

    const IdentifiantEnceinte& id() const noexcept override { return id_; }
    const std::string& nom() const noexcept override { return nom_; }
    AudioEncodage encodage() const noexcept override { return encodage_; }
    bool piloteVolume() const noexcept override { return pilote_; }

    asio::awaitable<void> ouvre(GroupeContexteSortie contexte) override {
        appels_.push_back("ouvre " + nom_);
        contexte_ = std::move(contexte);
        if (porteOuvre) co_await porteOuvre->passe();
        if (echecOuvre) throw *echecOuvre;
    }
    void recois(const AudioBloc& bloc) noexcept override {
        blocs.push_back(bloc.horodatage);
        arrivees.push_back(Auralin::HorlogeContinue::now());
        if (gardeLeSon)
            for (std::size_t i = 0; i + 1 < bloc.charge.size(); i += 2)
                son.push_back(static_cast<std::int16_t>(bloc.charge[i] << 8 | bloc.charge[i + 1]));
    }
    asio::awaitable<void> vide() override {
        appels_.push_back("vide " + nom_);
        if (porteVide) co_await porteVide->passe();
    }
    asio::awaitable<void> reprend() override {
        appels_.push_back("reprend " + nom_);
        co_return;
    }
    asio::awaitable<void> regleVolume(double niveau) override {
        appels_.push_back("volume " + nom_ + " " + Auralin::texteFixe(niveau, 0, 6));
        if (porteVolume) co_await porteVolume->passe();
        if (echecVolume) throw *echecVolume;
        if (pilote_) volume = niveau;
    }
    asio::awaitable<void> ferme() override {
        appels_.push_back("ferme " + nom_);
        etats_.termine();
        co_return;
    }
    GroupeFluxEtats::Abonnement etats() override { return etats_.abonne(); }
    asio::awaitable<GroupeBilanSortie> bilan() override {
        GroupeBilanSortie b(nom_, "127.0.0.1", GroupeRole::seule, GroupeEtatSortie::lecture(), {}, true);
        b.volume = volume;
        co_return b;
    }

    void tombe(ErreurAirPlay erreur) { etats_.publie(GroupeEtatSortie::erreur(std::move(erreur))); }
    const std::optional<GroupeContexteSortie>& contexte() const { return contexte_; }

    std::shared_ptr<Porte> porteOuvre;
    std::shared_ptr<Porte> porteVolume;
    std::shared_ptr<Porte> porteVide;
    std::optional<ErreurAirPlay> echecOuvre;
    std::optional<ErreurAirPlay> echecVolume;
    // The speaker's level as read at opening, then as set.
    std::optional<double> volume;
    std::vector<std::uint32_t> blocs;
    // When each block came.
    std::vector<Auralin::Instant> arrivees;
    // With `gardeLeSon`, the samples of the PCM blocks (16-bit big-endian), interleaved as they came.
    bool gardeLeSon = false;
    std::vector<std::int16_t> son;

private:
    IdentifiantEnceinte id_;
    std::string nom_;
    AudioEncodage encodage_;
    bool pilote_;
    Appels& appels_;
    std::optional<GroupeContexteSortie> contexte_;
    GroupeFluxEtats etats_{GroupeEtatSortie::lecture()};
};

// The outcome of a call run as a task: none while it runs.
template <typename T> struct Issue {
    std::optional<std::variant<T, ErreurAirPlay>> fin;
    bool finie() const { return fin.has_value(); }
    const T& valeur() const { return std::get<T>(*fin); }
    const ErreurAirPlay& erreur() const { return std::get<ErreurAirPlay>(*fin); }
};

struct MoteurFactice {
    // Nothing comes from outside: the fakes answer on the context itself.
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};
    std::shared_ptr<GroupeTamponTempsReel> tampon = std::make_shared<GroupeTamponTempsReel>();
    // The producers' failures to come; none unless a test sets them.
    std::shared_ptr<Pannes> pannes = std::make_shared<Pannes>();
    std::shared_ptr<GroupeMoteur> moteur =
        GroupeMoteur::cree(temps.executeur(), AudioEncodage::pcm, tampon, ProducteurDefaillant::fabrique(pannes));
    Appels appels;
    // The newest snapshot the engine published.
    GroupeMoteur::Etats etats;
    Auralin::Tache<> lecteur;

    MoteurFactice() {
        lecteur = Auralin::lance(temps.executeur(), [this]() -> asio::awaitable<void> {
            auto flux = moteur->fluxEtats();
            while (auto instantane = co_await flux.prochain())
                etats = std::move(*instantane);
        });
        laisse();
    }
    ~MoteurFactice() {
        lecteur.annule();
        moteur.reset();
        laisse();
    }

    // Runs everything ready, without moving time.
    void laisse() { temps.executePrets(); }

    std::shared_ptr<SortieFactice> sortie(std::string nom, bool pilote = true) {
        return std::make_shared<SortieFactice>(std::move(nom), appels, pilote);
    }

    // Starts lighting `id` with these outputs, behind `porte` when given, and runs until nothing is ready.
    std::shared_ptr<Issue<std::optional<Enceinte>>> allume(const std::string& id,
                                                           std::vector<std::shared_ptr<SortieFactice>> sorties,
                                                           std::shared_ptr<Porte> porte = nullptr) {
        auto prepare = [id, sorties, porte]() -> asio::awaitable<GroupeMoteur::Preparation> {
            if (porte) co_await porte->passe();
            GroupeMoteur::Preparation p{enceinteNommee(id), {}};
            p.sorties.assign(sorties.begin(), sorties.end());
            co_return p;
        };
        return lanceAppel<std::optional<Enceinte>>(moteur->allume(IdentifiantEnceinte(id), prepare));
    }

    std::shared_ptr<Issue<bool>> lanceCommande(asio::awaitable<void> commande) {
        return lanceAppel<bool>([](asio::awaitable<void> c) -> asio::awaitable<bool> {
            co_await std::move(c);
            co_return true;
        }(std::move(commande)));
    }

    template <typename T> std::shared_ptr<Issue<T>> lanceAppel(asio::awaitable<T> appel) {
        auto issue = std::make_shared<Issue<T>>();
        Auralin::lance(temps.executeur(), [](asio::awaitable<T> a, std::shared_ptr<Issue<T>> i) -> asio::awaitable<void> {
            try {
                auto valeur = co_await std::move(a);
                i->fin.emplace(std::in_place_index<0>, std::move(valeur));
            } catch (const ErreurAirPlay& e) {
                i->fin.emplace(std::in_place_index<1>, e);
            }
        }(std::move(appel), issue));
        laisse();
        return issue;
    }

    std::optional<EtatEnceinte> etat(const std::string& id) const {
        const auto trouve = etats.find(IdentifiantEnceinte(id));
        if (trouve == etats.end()) return std::nullopt;
        return trouve->second;
    }
};

} // namespace AuralinTests
