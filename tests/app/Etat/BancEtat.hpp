#pragma once
// The central state over the sender's double, a scripted sound server and in-memory settings, on virtual
// time and under fr_FR.UTF-8.

#include "app/Etat/Etat.hpp"
#include "app/Etat/MagasinReglages.hpp"

#include "fondation/Tache.hpp"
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

// The sound server's clients as the test says, handed over when the test says.
class SonScripte final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override { recepteur_ = std::move(recepteur); }
    void arrete() override { recepteur_ = {}; }
    // One playing client per (pid, program).
    void publie(const std::vector<std::pair<std::int32_t, std::string>>& clients) {
        AuralinPlateforme::EtatSon etat;
        std::uint32_t index = 1;
        for (const auto& [pid, binaire] : clients) {
            etat.clients.push_back({index, pid, binaire, "", ""});
            etat.flux.push_back({index + 100, index, 0, false, binaire});
            ++index;
        }
        if (recepteur_) recepteur_(std::move(etat));
    }
    bool demarree() const { return static_cast<bool>(recepteur_); }

private:
    Recepteur recepteur_;
};

class BancEtat : public LocaleFrancaise {
protected:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using Operation = EnvoiAudioDoublure::Operation;
    using Appel = EnvoiAudioDoublure::Appel;
    using Issue = Auralin::Etat::IssueAllumage;

    void TearDown() override {
        // The state's watch stops its source on the test's context, and the tasks it keeps run on strands of that
        // context: the state and its settings go while the context lives.
        etat.reset();
        preferences.reset();
        // Ends the sender's streams, whose readers then end on the context.
        envoi.reset();
        temps.executePrets();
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
        etat = Auralin::Etat::cree(temps.executeur(), envoi, preferences, {},
                                   [this](const std::string& ligne) { lignes.push_back(ligne); },
                                   std::move(plateforme));
        return *etat;
    }

    Auralin::Etat& lance(nlohmann::json reglages = nlohmann::json::object()) {
        cree(std::move(reglages));
        etat->lance();
        temps.executePrets();
        return *etat;
    }

    static AuralinAirPlay::Enceinte enceinte(const std::string& id, const std::string& nom,
                                              AuralinAirPlay::ExigenceAcces acces =
                                                  AuralinAirPlay::ExigenceAcces::aucune()) {
        return {Id(id), nom, "", AuralinAirPlay::GenreEnceinte::homePod, {}, std::move(acces), std::nullopt, {}};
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
    std::shared_ptr<Auralin::Preferences> preferences;
    std::shared_ptr<Auralin::Etat> etat;
    std::vector<std::string> lignes;
    // Last: its pending work, which may hold the state, goes first.
    TempsVirtuel temps;

private:
    std::size_t lues_ = 0;
};

} // namespace AuralinTests
