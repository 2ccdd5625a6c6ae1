#pragma once
// A central state on virtual time over the sender's stand-in, for the tests of the rooms' volume, the
// statistics, open at login and the volume keys: a login item, a key source and a statistics reader that
// the test drives, preferences in memory, and the log lines collected, under fr_FR.UTF-8.

#include "app/Etat/Etat.hpp"

#include "tests/app/Etat/ElementDemarrageFactice.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinTests {

class BancEtatVolume : public LocaleFrancaise {
protected:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using EtatEnceinte = AuralinAirPlay::EtatEnceinte;
    using Operation = EnvoiAudioDoublure::Operation;
    using Appel = EnvoiAudioDoublure::Appel;

    // A key source standing for the X11 display: it keeps the listener's calls for the test.
    struct SourceEssai final : Auralin::SourceTouches {
        explicit SourceEssai(int& arrets) : arrets(arrets) {}
        void arrete() override { ++arrets; }
        int& arrets;
    };

    // The state over preferences holding `reglages` (the settings file's members).
    void cree(nlohmann::json reglages = nlohmann::json::object()) {
        preferences = Auralin::Preferences::cree(temps.executeur(), Auralin::MagasinReglages::memoire(reglages));
        etat = Auralin::Etat::cree(temps.executeur(), envoi, preferences, lisStatistiques,
                                   [this](const std::string& ligne) { lignes.push_back(ligne); });
        etat->elementDemarrage = element;
        etat->sourceTouches = [this](Auralin::SourceTouches::Rappels rappels)
            -> std::variant<std::unique_ptr<Auralin::SourceTouches>, Auralin::RefusTouches> {
            ++ouvertures;
            if (refus) return *refus;
            source = std::move(rappels);
            return std::make_unique<SourceEssai>(arrets);
        };
        etat->touchesDisponibles = [this] { return affichage; };
    }

    // A speaker seen on the network under `nom`, in the given state.
    void enceinte(const Id& id, const std::string& nom, std::optional<EtatEnceinte> etatEnceinte) {
        auto vues = etat->enceintes();
        vues.push_back({id, nom, "modèle", AuralinAirPlay::GenreEnceinte::autre, {},
                        AuralinAirPlay::ExigenceAcces::aucune(), std::nullopt, {}});
        etat->enceintes.regle(std::move(vues));
        if (etatEnceinte) publie(id, *etatEnceinte);
    }
    void publie(const Id& id, EtatEnceinte etatEnceinte) {
        auto etats = etat->etats();
        etats.insert_or_assign(id, std::move(etatEnceinte));
        etat->etats.regle(std::move(etats));
    }

    // The levels handed to the sender, in order.
    std::vector<double> envois(const Id& id) const {
        std::vector<double> niveaux;
        for (const auto& appel : envoi->appels())
            if (appel.operation == Operation::regleVolume && appel.enceinte == id) niveaux.push_back(*appel.niveau);
        return niveaux;
    }

    // The lines logged since the last call.
    std::vector<std::string> nouvellesLignes() {
        std::vector<std::string> nouvelles(lignes.begin() + static_cast<std::ptrdiff_t>(lues_), lignes.end());
        lues_ = lignes.size();
        return nouvelles;
    }

    // Runs the context in real time, the clock standing still, until `condition` holds: the login item's
    // calls run on the background pools.
    void attendsQue(const std::function<bool()>& condition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            temps.executePrets();
            if (condition()) return;
            if (std::chrono::steady_clock::now() > fin) {
                ADD_FAILURE() << "condition jamais remplie";
                return;
            }
            temps.contexte().restart();
            temps.contexte().run_one_for(std::chrono::milliseconds(5));
        }
    }

    // The context must outlive the background pools' last hop back to it.
    void TearDown() override {
        temps.contexte().restart();
        temps.contexte().run_for(std::chrono::milliseconds(50));
        LocaleFrancaise::TearDown();
    }

    // Nothing but the background pools' short hops works outside the context: time jumps at once.
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};
    std::shared_ptr<EnvoiAudioDoublure> envoi = std::make_shared<EnvoiAudioDoublure>();
    std::shared_ptr<Auralin::Preferences> preferences;
    Auralin::Etat::LisStatistiques lisStatistiques;
    std::shared_ptr<Auralin::Tests::ElementDemarrageFactice> element =
        std::make_shared<Auralin::Tests::ElementDemarrageFactice>();
    std::shared_ptr<Auralin::Etat> etat;
    std::vector<std::string> lignes;

    // The key source: whether a display is reachable, its refusal if any, the calls the listener gave it.
    bool affichage = true;
    std::optional<Auralin::RefusTouches> refus;
    Auralin::SourceTouches::Rappels source;
    int ouvertures = 0;
    int arrets = 0;

private:
    std::size_t lues_ = 0;
};

} // namespace AuralinTests
