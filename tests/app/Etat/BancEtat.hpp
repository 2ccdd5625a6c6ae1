#pragma once
// The central state over the sender's double, a scripted sound server and in-memory settings, on virtual
// time and under fr_FR.UTF-8.

#include "app/Etat/Etat.hpp"
#include "app/Etat/MagasinReglages.hpp"

#include "fondation/Tache.hpp"
#include "tests/app/Etat/ElementDemarrageFactice.hpp"
#include "tests/app/Etat/LecteursFactices.hpp"
#include "tests/app/Etat/SonScripte.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AuralinTests {

class BancEtat : public LocaleFrancaise {
protected:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using Operation = EnvoiAudioDoublure::Operation;
    using Appel = EnvoiAudioDoublure::Appel;
    using Issue = Auralin::Etat::IssueAllumage;

    void TearDown() override {
        // The state's watch stops its source on the test's context, and the tasks it keeps run on strands of
        // that context: the state and its settings go while the context lives.
        etat.reset();
        preferences.reset();
        // Ends the sender's streams, whose readers then end on the context.
        envoi.reset();
        temps.executePrets();
        // The login item's calls at launch run on the background pool and come back to the context: it must
        // outlive them.
        temps.contexte().restart();
        temps.contexte().run_for(std::chrono::milliseconds(50));
        LocaleFrancaise::TearDown();
    }

    // The state over settings holding `reglages`; not launched.
    Auralin::Etat& cree(nlohmann::json reglages = nlohmann::json::object()) {
        return cree(Auralin::MagasinReglages::memoire(std::move(reglages)));
    }
    Auralin::Etat& cree(Auralin::MagasinReglages magasin) {
        preferences = Auralin::Preferences::cree(temps.executeur(), std::move(magasin));
        Auralin::PlateformeEtat plateforme;
        plateforme.etatSon = son;
        plateforme.travailSon = temps.executeur();
        // Never the session bus of the machine.
        plateforme.enEcoute = [this](asio::any_io_executor) { return lecteurs.services(); };
        etat = Auralin::Etat::cree(temps.executeur(), envoi, preferences, {},
                                   [this](const std::string& ligne) {
                                       // The login item's reconciliation logs when its work on the background
                                       // pool ends, at no fixed step of these tests: its lines are tested apart.
                                       if (!ligne.starts_with("ouverture au démarrage : ")) lignes.push_back(ligne);
                                   },
                                   std::move(plateforme));
        // Nothing of the machine's: no display for the volume keys, a login item of the test's.
        etat->elementDemarrage = std::make_shared<Auralin::Tests::ElementDemarrageFactice>();
        etat->touchesDisponibles = [] { return false; };
        return *etat;
    }

    Auralin::Etat& lance(nlohmann::json reglages = nlohmann::json::object()) {
        cree(std::move(reglages));
        etat->lance();
        temps.executePrets();
        return *etat;
    }

    static AuralinAirPlay::Enceinte
    enceinte(const std::string& id, const std::string& nom,
             AuralinAirPlay::ExigenceAcces acces = AuralinAirPlay::ExigenceAcces::aucune()) {
        return {Id(id),           nom,          "", AuralinAirPlay::GenreEnceinte::homePod, {},
                std::move(acces), std::nullopt, {}};
    }

    void publieEtats(AuralinAirPlay::EtatsEnceintes etats) {
        envoi->publieEtats(std::move(etats));
        temps.executePrets();
    }

    // Starts a switch-on (or a turn-off) and runs what is ready now.
    Auralin::Tache<Issue> allume(const std::string& id) {
        auto tache = Auralin::lance(temps.executeur(), etat->allumeInterne(Id(id)));
        temps.executePrets();
        return tache;
    }
    Auralin::Tache<void> eteins(const std::string& id) {
        auto tache = Auralin::lance(temps.executeur(), etat->eteins(Id(id)));
        temps.executePrets();
        return tache;
    }
    template <typename T> T issue(const Auralin::Tache<T>& tache) {
        std::optional<T> valeur;
        temps.execute([&]() -> asio::awaitable<void> { valeur.emplace(co_await tache.resultat()); }());
        return *valeur;
    }
    void issue(const Auralin::Tache<void>& tache) {
        temps.execute([&]() -> asio::awaitable<void> { co_await tache.resultat(); }());
    }

    // The lines written since the last call that begin with `debut` (every line when empty).
    std::vector<std::string> nouvellesLignes(const std::string& debut = "") {
        std::vector<std::string> nouvelles;
        for (auto i = lues_; i < lignes.size(); ++i)
            if (lignes[i].starts_with(debut)) nouvelles.push_back(lignes[i]);
        lues_ = lignes.size();
        return nouvelles;
    }

    std::optional<Auralin::PieceRetenue> retenue(const std::string& id) const {
        const auto& pieces = preferences->pieces();
        const auto trouvee = pieces.find(id);
        if (trouvee == pieces.end()) return std::nullopt;
        return trouvee->second;
    }

    std::shared_ptr<EnvoiAudioDoublure> envoi = std::make_shared<EnvoiAudioDoublure>();
    std::shared_ptr<SonScripte> son = std::make_shared<SonScripte>();
    LecteursFactices lecteurs;
    std::shared_ptr<Auralin::Preferences> preferences;
    std::shared_ptr<Auralin::Etat> etat;
    std::vector<std::string> lignes;
    // Last: its pending work, which may hold the state, goes first.
    TempsVirtuel temps;

private:
    std::size_t lues_ = 0;
};

} // namespace AuralinTests
