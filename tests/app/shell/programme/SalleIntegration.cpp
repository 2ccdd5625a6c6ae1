// The program in a whole desktop of the test's own: Xvfb, a private session bus, a headless PulseAudio, and
// avahi-daemon with shairport-sync in a network namespace. The room of shairport-sync appears, the test
// turns it on with a click on its tile in the panel, and paplay plays a signal as the followed app:
// shairport-sync plays it while the speakers' sink stays silent; SIGTERM then stops everything in order and
// puts the app back on its sink. shairport-sync honours the volume it is sent, as a receiver in a home does:
// the room plays at the level it was turned on at. A second test freezes the program past its bound on a
// stop; a third kills it while the room plays and starts it again, on PulseAudio and on PipeWire. Real time
// throughout: each wait for the program only has a generous bound.

#include "app/shell/ArretApplication.hpp"
#include "tests/app/shell/programme/BureauSalles.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PidsPair.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

bool silencieux(const std::vector<std::int16_t>& echantillons) {
    return std::all_of(echantillons.begin(), echantillons.end(), [](std::int16_t x) { return x == 0; });
}

// The whole desktop with shairport-sync's room announced as "Cuisine", and Spotify chosen as the source at an
// earlier run.
class ProgrammeSalle : public testing::Test {
protected:
    explicit ProgrammeSalle(ServeurSon serveur = ServeurSon::pulseaudio) : bureau_({"Cuisine"}, serveur) {}

    // A second launch asks the first to open its panel, then leaves; the test clicks the only room's tile.
    void cliqueLaTuile(ProgrammeLance& programme) {
        {
            ProgrammeLance second({}, bureau_.environnement());
            EXPECT_EQ(second.attendsFin(), 0);
        }
        std::optional<Fenetre> panneau;
        ASSERT_TRUE(ProgrammeLance::attends(20s, [&] {
            panneau = bureau_.panneauDe(programme.pid());
            return panneau.has_value();
        })) << "le panneau ne s'ouvre pas";
        ASSERT_TRUE(bureau_.cliqueTuile(*panneau, 0));
        geometriePanneau_ = "panneau " + std::to_string(panneau->x) + "," + std::to_string(panneau->y) +
                            " " + std::to_string(panneau->largeur) + "x" + std::to_string(panneau->hauteur) +
                            "\n";
    }

    BureauSalles bureau_;
    std::string geometriePanneau_;
};

class ProgrammeTue : public ProgrammeSalle, public testing::WithParamInterface<ServeurSon> {
protected:
    ProgrammeTue() : ProgrammeSalle(GetParam()) {}
};

} // namespace

// paplay stands for Spotify, which the user chose as the source in the menu at an earlier run: with nothing
// saying it plays over MPRIS, the panel's header shows the chosen app and lists the rooms beneath it.
TEST_F(ProgrammeSalle, UnClicSurLaTuileJoueLeSonDeLAppSurShairportSyncEtSigtermRendLeSonALOrdinateur) {
    const auto& son = bureau_.son();
    ProgrammeLance programme({}, bureau_.environnement());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();

    const auto fichier = son.dossier() + "/signal.wav";
    ecrisSignal(fichier, son.frequence(), 30);
    AppMusique app(fichier, "spotify", "com.spotify.Client");
    const auto client = son.clientQuiJoue("spotify");
    ASSERT_TRUE(client);

    ASSERT_NO_FATAL_FAILURE(cliqueLaTuile(programme));
    ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : prête en", 60s))
        << geometriePanneau_ << programme.texte();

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

    // No level was retained for the room: it starts at 0.25, sent as -22.5 dB, which shairport-sync turns
    // into an attenuation of about 50 dB. The signal, at a quarter of full scale, then peaks near 24: well
    // above the receiver's dither (a least significant bit or two), far below what a full scale would give.
    EXPECT_NE(bureau_.shairport().texteJournal().find("airplay volume is -22.500000"), std::string::npos)
        << "shairport-sync n'a pas reçu le volume de départ";
    const auto joue = bureau_.shairport().echantillonsJoues();
    const auto audibles = std::count_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 8 || x <= -8; });
    const auto fortes = std::count_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 256 || x <= -256; });
    EXPECT_GT(audibles, 2 * static_cast<std::ptrdiff_t>(son.frequence()))
        << joue.size() << " échantillons joués par shairport-sync, " << audibles << " au-dessus de son bruit";
    EXPECT_EQ(fortes, 0) << "la pièce joue plus fort que son volume de départ";
}

// A stop that cannot end in time: the user turns the room on while the bus of the network's service daemon
// (avahi-daemon's) has stopped answering, then logs out (SIGTERM), and the program is frozen for longer
// than its bound on a stop (as when the lid is closed right then). On waking, the stop is past its bound:
// the program says so and exits at once with status 1, leaving the room as it is.
TEST_F(ProgrammeSalle, UnArretQuiDepasseSaBorneFinitEnSortieForceeAvecLeStatut1) {
    ProgrammeLance programme({}, bureau_.environnement());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();

    const pid_t bus = pidDuPair(bureau_.shairport().valeur("DOSSIER"), "dbus-daemon");
    ASSERT_NE(bus, 0);
    ::kill(bus, SIGSTOP);
    const ReveilALaFin reveil{bus};
    ASSERT_NO_FATAL_FAILURE(cliqueLaTuile(programme));
    ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : aucun volume retenu", 30s))
        << geometriePanneau_ << programme.texte();

    programme.signal(SIGTERM);
    ASSERT_TRUE(programme.attendsLigne("arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture"))
        << programme.texte();
    // The stop waits for the turning on, which the silent bus holds: frozen now, past the bound.
    programme.signal(SIGSTOP);
    std::this_thread::sleep_for(Auralin::ArretApplication::borneArret + 1s);
    programme.signal(SIGCONT);
    const auto statut = programme.attendsFin(60s);
    ASSERT_EQ(statut, 1) << programme.texte();
    const auto lignes = programme.lignes();
    EXPECT_EQ(lignes.back(), "arrêt propre pas fini après 30.00 s, sortie forcée (enceintes et capture laissées en "
                             "l'état, comme après un plantage)")
        << programme.texte();
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "=== Auralin quittée ==="), 0);
}

// kill -9 while the room plays: the capture sink outlives the program with the app's stream on it, and the
// music plays nowhere. The next start puts the stream back on the computer's output and removes the sink
// before it makes the state or the panel: by its "prête" line, the app is heard on the speakers again. Both
// runs share the user's folders, as on a desktop, so the restore map the first one saved is read. The delay
// from the new start to the stream's return is recorded (`delaiRetourMs`).
TEST_P(ProgrammeTue, ApresUnKill9LeLancementSuivantRendLeSonALOrdinateurAvantToutAffichage) {
    const auto& son = bureau_.son();
    auto environnement = bureau_.environnement();
    environnement["XDG_STATE_HOME"] = son.dossier() + "/etat";
    const auto fichier = son.dossier() + "/signal.wav";
    ecrisSignal(fichier, son.frequence(), 60);
    AppMusique app(fichier, "spotify", "com.spotify.Client");
    const auto client = son.clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    {
        ProgrammeLance programme({}, environnement);
        ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();
        ASSERT_NO_FATAL_FAILURE(cliqueLaTuile(programme));
        ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : prête en", 60s))
            << geometriePanneau_ << programme.texte();
        ASSERT_TRUE(ProgrammeLance::attends(30s, [&] { return son.puitsDuClient(*client) != "speakers"; }));
        programme.signal(SIGKILL);
        ASSERT_EQ(programme.attendsFin(), 128 + SIGKILL);
    }
    ASSERT_EQ(son.puitsDeCapture().size(), 1u);
    EXPECT_EQ(son.puitsDuClient(*client), son.puitsDeCapture().front().nom);

    const auto relance = std::chrono::steady_clock::now();
    ProgrammeLance programme({}, environnement);
    ASSERT_TRUE(ProgrammeLance::attends(30s, [&] { return son.puitsDuClient(*client) == "speakers"; }))
        << programme.texte();
    const auto delai = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - relance);
    RecordProperty("delaiRetourMs", static_cast<int>(delai.count()));
    std::printf("%s : le flux de l'app revient sur les haut-parleurs %lld ms après le lancement\n",
                nomServeur(GetParam()).c_str(), static_cast<long long>(delai.count()));
    EXPECT_TRUE(son.puitsDeCapture().empty());

    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    const auto lignes = programme.lignes();
    const auto nettoyage = std::find(lignes.begin(), lignes.end(),
                                     "capture : restes d'un plantage nettoyés, 1 sortie(s) de capture retirée(s), 1 "
                                     "flux rendu(s) à leur sortie");
    const auto prete = std::find(lignes.begin(), lignes.end(), "prête (build de sortie, sans canal de commandes)");
    EXPECT_LT(nettoyage, prete) << programme.texte();
    // How long the clean-up itself took, from the program's first log line (its own start took the rest).
    std::map<std::string, int> heures;
    std::ifstream journal(programme.journal());
    for (std::string ligne; std::getline(journal, ligne);) {
        int h = 0, m = 0, sec = 0, ms = 0;
        if (std::sscanf(ligne.c_str(), "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) continue;
        for (const std::string debut : {"=== Auralin lancée", "capture : restes d'un plantage"})
            if (ligne.size() > 13 && ligne.substr(13).starts_with(debut))
                heures.emplace(debut, ((h * 60 + m) * 60 + sec) * 1000 + ms);
    }
    if (heures.size() == 2)
        RecordProperty("dureeNettoyageMs",
                       heures["capture : restes d'un plantage"] - heures["=== Auralin lancée"]);
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator(son.dossier() + "/etat/auralin", erreur))
        EXPECT_FALSE(entree.path().filename().string().starts_with("capture-")) << entree.path();
}

INSTANTIATE_TEST_SUITE_P(Serveurs, ProgrammeTue, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });
