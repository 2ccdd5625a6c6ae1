#pragma once
// The central state on virtual time, under fr_FR.UTF-8 (a decimal comma must never reach its log lines), over
// the sender's stand-in, a sound server's state published from another thread (clients that sound or not), a
// capture platform the test drives, and scripted players; each log line is kept with its instant, for the
// tests of what the state does over time. Made with `cree` (retained rooms and settings first, through
// `preferences`), started with `lance`.

#include "app/Etat/Etat.hpp"

#include "tests/app/Etat/EtatSonFactice.hpp"
#include "tests/app/Etat/LecteursFactices.hpp"
#include "tests/app/Etat/PriseFactice.hpp"
#include "tests/commun/EnvoiAudioDoublure.hpp"
#include "tests/commun/LocaleFrancaise.hpp"
#include "tests/commun/TempsVirtuel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AuralinTests {

class BancSuiviEtat : public LocaleFrancaise {
protected:
    using Id = AuralinAirPlay::IdentifiantEnceinte;
    using AppEnEcoute = Auralin::AppEnEcoute;

    // One client of the sound server: `binaire` says which app it is ("spotify", "rhythmbox", "gpodder").
    struct Client {
        std::uint32_t index;
        std::string binaire;
        bool sort = true;
    };

    void SetUp() override {
        LocaleFrancaise::SetUp();
        preferences = Auralin::Preferences::cree(temps.executeur(), Auralin::MagasinReglages::memoire());
    }

    // Blocking work may still hand its answer to the main executor a moment after the test's end. The state
    // and the settings hold tasks whose strands live in the main executor's context, and the sender's streams
    // wake their readers there: they go before it.
    void TearDown() override {
        quitte();
        temps.contexte().restart();
        temps.contexte().run_for(std::chrono::milliseconds(50));
        etat.reset();
        preferences.reset();
        envoi.reset(); // its streams end, and their readers with them
        temps.contexte().restart();
        temps.contexte().poll();
        LocaleFrancaise::TearDown();
    }

    void cree() {
        Auralin::PlateformeEtat plateforme;
        plateforme.etatSon = son;
        plateforme.diffusion.prise = [this]() -> std::shared_ptr<AuralinPlateforme::PriseSon> {
            auto prise = std::make_shared<PriseFactice>(PriseFactice::Reglages{});
            prises.push_back(prise);
            return prise;
        };
        plateforme.enEcoute = [this](asio::any_io_executor) { return lecteurs.services(); };
        etat = Auralin::Etat::cree(
            temps.executeur(), envoi, preferences, {},
            [this](const std::string& ligne) {
                lignes.push_back(ligne);
                instants.push_back(temps.ecoule());
            },
            std::move(plateforme));
    }

    void lance() {
        lancee_ = true;
        etat->lance();
        ASSERT_TRUE(son->attendsDemarrage());
        temps.executePrets();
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

    static AuralinAirPlay::Enceinte enceinte(const Id& id, const std::string& nom) {
        return {
            id, nom, "", AuralinAirPlay::GenreEnceinte::autre, {}, AuralinAirPlay::ExigenceAcces::aucune(),
            {}, {}};
    }

    // The sound server's clients now; the state hears of them at once.
    void clients(const std::vector<Client>& liste) {
        AuralinPlateforme::EtatSon etatSon;
        for (const auto& client : liste) {
            etatSon.clients.push_back(
                {client.index, static_cast<std::int32_t>(client.index * 10), client.binaire, "", ""});
            etatSon.flux.push_back({client.index + 1000, client.index, 0, !client.sort, client.binaire});
        }
        son->publie(std::move(etatSon));
        temps.executePrets();
    }

    // Runs what is ready, the clock standing still, until `condition` holds (10 s of real time at most).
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

    std::shared_ptr<EnvoiAudioDoublure> envoi = std::make_shared<EnvoiAudioDoublure>();
    std::shared_ptr<EtatSonFactice> son = std::make_shared<EtatSonFactice>();
    std::vector<std::shared_ptr<PriseFactice>> prises;
    LecteursFactices lecteurs;
    std::shared_ptr<Auralin::Preferences> preferences;
    std::vector<std::string> lignes;
    std::vector<Auralin::Duree> instants;
    std::shared_ptr<Auralin::Etat> etat;
    // Last: its pending work, which may hold the state, goes first.
    TempsVirtuel temps{TempsVirtuel::Dehors::aucun};

private:
    bool lancee_ = false;
};

} // namespace AuralinTests
