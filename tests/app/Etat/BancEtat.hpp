#pragma once
// The central state on virtual time, under fr_FR.UTF-8 (a decimal comma must never reach its log lines), over
// stand-ins the test drives: the sender's double, a scripted sound server, captures that read nothing, scripted
// players, a login item, a volume-key source and a statistics reader, with settings in memory. Every log line
// is kept with its instant, those of the login item apart: its work on a background pool ends at no fixed
// step of the other tests.
//
// `cree` makes the state (over `preferences`, or over settings given), `lance` starts it; the state is
// quit at the test's end as the program does.

#include "app/Etat/Etat.hpp"
#include "app/Etat/MagasinReglages.hpp"

#include "fondation/Tache.hpp"
#include "tests/app/Etat/ElementDemarrageFactice.hpp"
#include "tests/app/Etat/LecteursFactices.hpp"
#include "tests/app/Etat/PriseFactice.hpp"
#include "tests/app/Etat/SonScripte.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace AuralinTests {

class BancEtat : public LocaleFrancaise {
protected:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using EtatEnceinte = AuralinAirPlay::EtatEnceinte;
    using AppEnEcoute = Auralin::AppEnEcoute;
    using Operation = EnvoiAudioDoublure::Operation;
    using Appel = EnvoiAudioDoublure::Appel;
    using Issue = Auralin::Etat::IssueAllumage;

    // One client of the sound server: `binaire` says which app it is ("spotify", "rhythmbox", "gpodder").
    struct Client {
        std::uint32_t index;
        std::string binaire;
        bool sort = true;
    };

    // A key source standing for the X11 display: it counts the listener's stops.
    struct SourceEssai final : Auralin::SourceTouches {
        explicit SourceEssai(int& arrets) : arrets(arrets) {}
        void arrete() override { ++arrets; }
        int& arrets;
    };

    void SetUp() override {
        LocaleFrancaise::SetUp();
        preferences = Auralin::Preferences::cree(temps.executeur(), Auralin::MagasinReglages::memoire());
    }

    // The state's tasks run on strands of the test's context, and the login item's calls on the background
    // pool come back to it: the state, its settings and the sender's streams (whose readers then end) go
    // while the context lives, and it runs a little for those last hops.
    void TearDown() override {
        quitte();
        etat.reset();
        preferences.reset();
        envoi.reset();
        temps.contexte().restart();
        temps.contexte().run_for(std::chrono::milliseconds(50));
        LocaleFrancaise::TearDown();
    }

    // The state over `preferences`; not launched.
    Auralin::Etat& cree() {
        Auralin::PlateformeEtat plateforme;
        plateforme.etatSon = son;
        plateforme.travailSon = temps.executeur();
        plateforme.diffusion.prise = [this]() -> std::shared_ptr<AuralinPlateforme::PriseSon> {
            auto prise = std::make_shared<PriseFactice>(PriseFactice::Reglages{});
            prises.push_back(prise);
            return prise;
        };
        // Never the session bus of the machine.
        plateforme.enEcoute = [this](asio::any_io_executor) { return lecteurs.services(); };
        lancee_ = false;
        etat = Auralin::Etat::cree(
            temps.executeur(), envoi, preferences, lisStatistiques,
            [this](const std::string& ligne) {
                if (ligne.starts_with("ouverture au démarrage : ")) {
                    lignesOuverture.push_back(ligne);
                    return;
                }
                lignes.push_back(ligne);
                instants.push_back(temps.ecoule());
            },
            std::move(plateforme));
        // Nothing of the machine's: a login item and a key source of the test's.
        etat->elementDemarrage = element;
        etat->sourceTouches = [this](Auralin::SourceTouches::Rappels rappels)
            -> std::variant<std::unique_ptr<Auralin::SourceTouches>, Auralin::RefusTouches> {
            if (refus) return *refus;
            source = std::move(rappels);
            return std::make_unique<SourceEssai>(arrets);
        };
        etat->touchesDisponibles = [this] { return affichage; };
        return *etat;
    }
    // The state over new settings holding `reglages` (the settings file's members); not launched.
    Auralin::Etat& cree(nlohmann::json reglages) { return cree(Auralin::MagasinReglages::memoire(std::move(reglages))); }
    Auralin::Etat& cree(Auralin::MagasinReglages magasin) {
        preferences = Auralin::Preferences::cree(temps.executeur(), std::move(magasin));
        return cree();
    }

    // Starts the state made last (made now over `preferences` when there is none), and runs what that makes
    // ready.
    Auralin::Etat& lance() {
        if (!etat) cree();
        lancee_ = true;
        etat->lance();
        temps.executePrets();
        EXPECT_TRUE(son->demarree());
        return *etat;
    }
    // A state over new settings holding `reglages`, started.
    Auralin::Etat& lance(nlohmann::json reglages) {
        cree(std::move(reglages));
        return lance();
    }

    // As the program does before it ends: the tracker's stream ends with it, and the task that logs it.
    void quitte() {
        if (!etat || !std::exchange(lancee_, false)) return;
        temps.execute([](std::shared_ptr<Auralin::Etat> etat) -> asio::awaitable<void> {
            co_await etat->arretePourQuitter(std::chrono::seconds(15));
        }(etat));
    }

    // A room the settings kept as on at the last run.
    void retiens(const Id& id, const std::string& nom) {
        preferences->enregistre(Auralin::PieceRetenue{.nom = nom, .allumee = true}, id, false);
    }

    static AuralinAirPlay::Enceinte
    enceinte(const Id& id, const std::string& nom,
             AuralinAirPlay::ExigenceAcces acces = AuralinAirPlay::ExigenceAcces::aucune()) {
        return {id, nom, "", AuralinAirPlay::GenreEnceinte::homePod, {}, std::move(acces), std::nullopt, {}};
    }
    static AuralinAirPlay::Enceinte
    enceinte(const std::string& id, const std::string& nom,
             AuralinAirPlay::ExigenceAcces acces = AuralinAirPlay::ExigenceAcces::aucune()) {
        return enceinte(Id(id), nom, std::move(acces));
    }

    // The sender's speakers and states, as its streams publish them.
    void publieEtats(AuralinAirPlay::EtatsEnceintes etats) {
        envoi->publieEtats(std::move(etats));
        temps.executePrets();
    }

    // A speaker the state has seen under `nom`, in the given state, set on the state itself.
    void vue(const Id& id, const std::string& nom, std::optional<EtatEnceinte> etatEnceinte) {
        auto vues = etat->enceintes();
        auto vueEnceinte = enceinte(id, nom);
        vueEnceinte.modele = "modèle";
        vueEnceinte.genre = AuralinAirPlay::GenreEnceinte::autre;
        vues.push_back(std::move(vueEnceinte));
        etat->enceintes.regle(std::move(vues));
        if (etatEnceinte) publie(id, *etatEnceinte);
    }
    void publie(const Id& id, EtatEnceinte etatEnceinte) {
        auto etats = etat->etats();
        etats.insert_or_assign(id, std::move(etatEnceinte));
        etat->etats.regle(std::move(etats));
    }

    // The sound server's clients now; the state hears of them at once.
    void clients(const std::vector<Client>& liste) {
        AuralinPlateforme::EtatSon etatSon;
        for (const auto& client : liste) {
            // Each a program of its own, named after the client.
            etatSon.clients.push_back({client.index, static_cast<std::int32_t>(client.index * 10), client.binaire, "",
                                       "", client.binaire, client.index});
            etatSon.flux.push_back(
                {client.index + 1000, client.index, 0, !client.sort, client.binaire, client.index});
        }
        son->publie(std::move(etatSon));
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

    // Runs what is ready, the clock standing still, until `condition` holds (10 s of real time at most): the
    // login item's calls and the captures' readers work outside the context.
    bool jusqua(const std::function<bool()>& condition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            temps.executePrets();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > fin) return false;
            temps.contexte().restart();
            temps.contexte().run_one_for(std::chrono::milliseconds(5));
        }
    }

    // The lines written since the last call that begin with `debut` (every line when empty).
    std::vector<std::string> nouvellesLignes(const std::string& debut = "") {
        std::vector<std::string> nouvelles;
        for (auto i = lues_; i < lignes.size(); ++i)
            if (lignes[i].starts_with(debut)) nouvelles.push_back(lignes[i]);
        lues_ = lignes.size();
        return nouvelles;
    }

    // The lines that start with `debut`.
    std::vector<std::string> lignesQui(const std::string& debut) const {
        std::vector<std::string> trouvees;
        std::copy_if(lignes.begin(), lignes.end(), std::back_inserter(trouvees),
                     [&](const std::string& ligne) { return ligne.starts_with(debut); });
        return trouvees;
    }

    // When the lines that start with `debut` were written, from the test's start.
    std::vector<Auralin::Duree> instantsDe(const std::string& debut) const {
        std::vector<Auralin::Duree> trouves;
        for (std::size_t i = 0; i < lignes.size(); ++i)
            if (lignes[i].starts_with(debut)) trouves.push_back(instants[i]);
        return trouves;
    }

    bool ecrite(const std::string& ligne) const {
        return std::find(lignes.begin(), lignes.end(), ligne) != lignes.end();
    }

    std::string journal() const {
        std::string texte;
        for (const auto& ligne : lignes)
            texte += ligne + "\n";
        return texte;
    }

    std::optional<Auralin::PieceRetenue> retenue(const std::string& id) const {
        const auto& pieces = preferences->pieces();
        const auto trouvee = pieces.find(id);
        if (trouvee == pieces.end()) return std::nullopt;
        return trouvee->second;
    }

    // The levels handed to the sender, in order.
    std::vector<double> envois(const Id& id) const {
        std::vector<double> niveaux;
        for (const auto& appel : envoi->appels())
            if (appel.operation == Operation::regleVolume && appel.enceinte == id) niveaux.push_back(*appel.niveau);
        return niveaux;
    }

    std::shared_ptr<EnvoiAudioDoublure> envoi = std::make_shared<EnvoiAudioDoublure>();
    std::shared_ptr<SonScripte> son = std::make_shared<SonScripte>();
    std::vector<std::shared_ptr<PriseFactice>> prises;
    LecteursFactices lecteurs;
    Auralin::Etat::LisStatistiques lisStatistiques;
    std::shared_ptr<Auralin::Tests::ElementDemarrageFactice> element =
        std::make_shared<Auralin::Tests::ElementDemarrageFactice>();
    std::shared_ptr<Auralin::Preferences> preferences;
    std::shared_ptr<Auralin::Etat> etat;
    std::vector<std::string> lignes;
    std::vector<Auralin::Duree> instants;
    std::vector<std::string> lignesOuverture;

    // The key source: whether a display is reachable, its refusal if any, the calls the listener gave it.
    bool affichage = true;
    std::optional<Auralin::RefusTouches> refus;
    Auralin::SourceTouches::Rappels source;
    int arrets = 0;

    // Last: its pending work, which may hold the state, goes first. Nothing but the background pools' short
    // hops works outside the context: time jumps at once.
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};

private:
    bool lancee_ = false;
    std::size_t lues_ = 0;
};

} // namespace AuralinTests
