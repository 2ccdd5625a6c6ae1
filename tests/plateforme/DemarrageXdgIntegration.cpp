// The login item read back by the programs that start a session's autostart entries: a program path full
// of the characters that the Desktop Entry rules quote or escape must come back as the same single argument.
//
// dex 0.9 keeps backslashes inside double quotes, cannot hold a double quote there and leaves "%%" doubled,
// against the rules; GLib's launcher follows them, so the paths that need escaping are checked through
// `gio launch`, and dex gets the characters that quoting alone protects. Neither reader takes "%" back
// (GLib checks the program's existence before it undoubles "%%"): its doubling is checked by the unit tests.

#include "plateforme/DemarrageXdg.hpp"
#include "plateforme/StatutDemarrage.hpp"
#include "tests/airplay/Groupe/DossierTemporaire.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace AuralinPlateforme {
namespace {

namespace fs = std::filesystem;
using AuralinAirPlay::Tests::contenu;
using AuralinAirPlay::Tests::DossierTemporaire;
using AuralinTests::Processus;
using AuralinTests::VariableEnvironnement;

class DemarrageXdgIntegration : public testing::Test {
protected:
    // A program at `nom` under the test's folder that writes its own path and its number of arguments.
    fs::path programme(const std::string& nom) const {
        const auto chemin = dossier_.chemin() / nom / "auralin";
        fs::create_directories(chemin.parent_path());
        std::ofstream(chemin) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$#\" > \"$SORTIE\"\n";
        fs::permissions(chemin, fs::perms::owner_all);
        return chemin;
    }
    // All the lines a command writes, up to its end.
    static std::vector<std::string> lignes(const std::vector<std::string>& commande) {
        Processus processus(commande);
        std::vector<std::string> texte;
        for (auto ligne = processus.ligne(); !ligne.empty(); ligne = processus.ligne())
            texte.push_back(ligne);
        return texte;
    }
    // What the launched program wrote; the launcher may return before it ends.
    std::string sortie() const {
        for (int essai = 0; essai < 400 && !contenu(sortie_).value_or("").ends_with("\n"); ++essai)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return contenu(sortie_).value_or("");
    }
    fs::path entree() const { return dossier_.chemin() / "config" / "autostart" / "auralin.desktop"; }

    DossierTemporaire dossier_;
    fs::path sortie_ = dossier_.chemin() / "sortie";
    VariableEnvironnement config_{"XDG_CONFIG_HOME", (dossier_.chemin() / "config").string()};
    VariableEnvironnement dossiers_{"XDG_CONFIG_DIRS", (dossier_.chemin() / "xdg").string()};
    VariableEnvironnement sortieEnv_{"SORTIE", sortie_.string()};
    // GLib must neither find a bus nor start one.
    VariableEnvironnement bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
    VariableEnvironnement ecran_{"DISPLAY", std::nullopt};
};

TEST_F(DemarrageXdgIntegration, dexLanceLeCheminEnUnSeulArgument) {
    const auto chemin = programme("l'app (test) ; a & b | c ~ <d> #e *f? ");
    DemarrageXdg element(chemin);
    element.inscris();
    EXPECT_EQ(lignes({"dex", "-a", "-w"}), std::vector<std::string>{}); // dex prints nothing when it runs
    EXPECT_EQ(sortie(), chemin.string() + "\n0\n");
}

TEST_F(DemarrageXdgIntegration, glibLanceLeCheminEchappeEnUnSeulArgument) {
    const auto chemin = programme(R"(a b"c$HOME\d`id`e'f)");
    DemarrageXdg element(chemin);
    element.inscris();
    lignes({"gio", "launch", entree().string()});
    EXPECT_EQ(sortie(), chemin.string() + "\n0\n");
}

TEST_F(DemarrageXdgIntegration, dexNeLancePlusRienUneFoisLEntreeSystemeMasquee) {
    const auto chemin = programme("systeme");
    fs::create_directories(dossier_.chemin() / "xdg" / "autostart");
    std::ofstream(dossier_.chemin() / "xdg" / "autostart" / "auralin.desktop")
        << "[Desktop Entry]\nType=Application\nName=Auralin\nExec=" << chemin.string() << "\n";
    const auto lance = [] { return lignes({"dex", "-a", "-d"}); };
    ASSERT_EQ(lance().size(), 1u); // "Executing command: …"
    DemarrageXdg element(chemin);
    EXPECT_EQ(element.statut(), StatutDemarrage::inscrit);
    element.retire();
    EXPECT_EQ(lance(), std::vector<std::string>{});
    EXPECT_EQ(element.statut(), StatutDemarrage::nonInscrit);
}

} // namespace
} // namespace AuralinPlateforme
