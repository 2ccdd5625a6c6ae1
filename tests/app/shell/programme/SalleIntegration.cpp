// The program in a whole desktop of the test's own: Xvfb, a private session bus, a headless PulseAudio, and
// avahi-daemon with shairport-sync in a network namespace. The room of shairport-sync appears, the test
// turns it on with a click on its tile in the panel, and paplay plays a signal as the followed app:
// shairport-sync plays it while the speakers' sink stays silent; SIGTERM then stops everything in order and
// puts the app back on its sink. Real time throughout: each wait only has a generous bound.

#include "tests/app/shell/programme/BureauSalles.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

bool silencieux(const std::vector<std::int16_t>& echantillons) {
    return std::all_of(echantillons.begin(), echantillons.end(), [](std::int16_t x) { return x == 0; });
}

} // namespace

// paplay stands for Spotify, which the user chose as the source in the menu at an earlier run: with nothing
// saying it plays over MPRIS, the panel's header shows the chosen app and lists the rooms beneath it.
TEST(ProgrammeSalle, UnClicSurLaTuileJoueLeSonDeLAppSurShairportSyncEtSigtermRendLeSonALOrdinateur) {
    BureauSalles bureau({"Cuisine"});
    const auto& son = bureau.son();

    ProgrammeLance programme({}, bureau.environnement());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();

    const auto fichier = son.dossier() + "/signal.wav";
    ecrisSignal(fichier, son.frequence(), 30);
    AppMusique app(fichier, "spotify", "com.spotify.Client");
    const auto client = son.clientQuiJoue("spotify");
    ASSERT_TRUE(client);

    // A second launch asks the first to open its panel, then leaves.
    {
        ProgrammeLance second({}, bureau.environnement());
        EXPECT_EQ(second.attendsFin(), 0);
    }
    std::optional<BureauSalles::Fenetre> panneau;
    ASSERT_TRUE(ProgrammeLance::attends(20s, [&] {
        panneau = bureau.fenetreDe(programme.pid());
        return panneau && panneau->hauteur > 100;
    })) << "le panneau ne s'ouvre pas";
    ASSERT_TRUE(bureau.cliqueTuile(*panneau, 0));
    ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : prête en", 60s))
        << "panneau " << panneau->x << "," << panneau->y << " " << panneau->largeur << "x" << panneau->hauteur
        << "\n"
        << programme.texte();

    ASSERT_TRUE(ProgrammeLance::attends(30s, [&] { return son.puitsDuClient(*client) != "speakers"; }))
        << programme.texte();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(silencieux(son.ecouteMoniteur("speakers"))) << "le son de l'app sort encore de l'ordinateur";
    std::this_thread::sleep_for(3s);

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(60s), 0) << programme.texte();
    const auto lignes = programme.lignes();
    const auto arret = std::find(lignes.begin(), lignes.end(),
                                 "arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture");
    ASSERT_NE(arret, lignes.end()) << programme.texte();
    EXPECT_EQ(lignes.back(), "=== Auralin quittée ===") << programme.texte();
    EXPECT_TRUE(ProgrammeLance::attends(10s, [&] { return son.puitsDuClient(*client) == "speakers"; }));
    EXPECT_TRUE(son.puitsDeCapture().empty());

    const auto joue = bureau.shairport().echantillonsJoues();
    EXPECT_TRUE(std::any_of(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 256 || x <= -256; }))
        << joue.size() << " échantillons joués par shairport-sync, tous silencieux";
}
