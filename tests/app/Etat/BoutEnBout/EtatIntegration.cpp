// The central state end to end, in real time, over the library's sender: shairport-sync announced with its
// "_airplay" record by a real avahi-daemon in a network namespace of the test's own. The room appears, turns
// on and off, and a new state over the same settings file still knows it. No sound server is involved: no
// source is followed, so nothing is captured. No duration is asserted: each wait only has a generous bound.

#include "app/Etat/Etat.hpp"
#include "app/Etat/MagasinReglages.hpp"

#include "airplay/Groupe/EnvoiAirPlay.hpp"
#include "tests/app/Etat/SonScripte.hpp"
#include "tests/app/Etat/BoutEnBout/AttenteBoutEnBout.hpp"
#include "tests/app/Etat/BoutEnBout/CuisineShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

TEST(EtatBoutEnBout, LaPieceApparaitSAllumeSEteintEtResteRetenue) {
    CuisineShairport recepteur;
    ASSERT_TRUE(recepteur.vue()) << "shairport-sync's AirPlay 1 service not seen";
    const auto idShairport = recepteur.id();
    const auto dossier = std::filesystem::temp_directory_path() / ("auralin-etat-bout-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dossier);
    const auto fichier = dossier / "preferences.json";
    // The login item of the run lands here, never in the machine's own autostart folder.
    VariableEnvironnement configuration("XDG_CONFIG_HOME", dossier.string());

    std::vector<std::string> lignes;
    auto journal = [&](const std::string& ligne) { lignes.push_back(ligne); };
    asio::io_context io;
    execute(io, [&]() -> asio::awaitable<void> {
        const AuralinAirPlay::IdentifiantEnceinte id(idShairport);
        auto envoi = std::make_shared<AuralinAirPlay::EnvoiAirPlay>(io.get_executor());
        auto plateforme = [&] {
            Auralin::PlateformeEtat p;
            p.etatSon = std::make_shared<SonScripte>();
            p.travailSon = io.get_executor();
            // No player to follow: never the session bus of the machine.
            p.enEcoute = [](asio::any_io_executor) { return Auralin::ServicesEnEcoute{}; };
            return p;
        };
        auto preferences = Auralin::Preferences::cree(io.get_executor(),
                                                      Auralin::MagasinReglages::fichier(fichier, journal), journal);
        auto etat = Auralin::Etat::cree(io.get_executor(), envoi, preferences, {}, journal, plateforme());
        etat->lance();

        const bool vue = co_await attends([&] { return dans(*etat, id, Auralin::EtatPiece::Cas::eteinte); });
        EXPECT_TRUE(vue) << "la pièce n'apparaît pas";
        EXPECT_EQ(etat->nomDe(id), "Cuisine");
        EXPECT_TRUE(etat->premierePieceVue());

        co_await etat->allume(id);
        const bool allumee = co_await attends([&] { return dans(*etat, id, Auralin::EtatPiece::Cas::allumee); });
        EXPECT_TRUE(allumee) << "la pièce ne s'allume pas";
        EXPECT_TRUE(preferences->pieces().at(id.valeurBrute()).allumee);

        co_await etat->eteins(id);
        const bool eteinte = co_await attends([&] { return dans(*etat, id, Auralin::EtatPiece::Cas::eteinte); });
        EXPECT_TRUE(eteinte) << "la pièce ne s'éteint pas";
        co_await etat->arretePourQuitter(15s);

        // The next run: the room is known from the settings file before its speaker is seen again.
        auto relues = Auralin::Preferences::cree(io.get_executor(), Auralin::MagasinReglages::fichier(fichier, journal),
                                                 journal);
        auto suivant = Auralin::Etat::cree(io.get_executor(), envoi, relues, {}, journal, plateforme());
        const auto retenue = pieceDe(*suivant, id);
        EXPECT_TRUE(retenue);
        if (retenue) {
            EXPECT_EQ(retenue->nom, "Cuisine");
            EXPECT_EQ(retenue->etat, Auralin::EtatPiece::eteinte());
            EXPECT_FALSE(retenue->vue);
        }
        co_await envoi->arrete();
    }());

    const auto texte = texteJournal(lignes);
    RecordProperty("journal", texte);
    EXPECT_TRUE(uneLigneCommencePar(lignes, "allume « Cuisine » : prête en ")) << texte;
    EXPECT_TRUE(uneLigneCommencePar(lignes, "eteins « Cuisine » : libérée en ")) << texte;
    std::filesystem::remove_all(dossier);
}

} // namespace
