// The program in a whole desktop of the test's own: Xvfb, a private session bus, a headless PulseAudio, and
// avahi-daemon with shairport-sync in a network namespace. The room of shairport-sync appears, the test
// turns it on with a click on its tile in the panel, and paplay plays a signal as the followed app:
// shairport-sync plays it while the speakers' sink stays silent; SIGTERM then stops everything in order and
// puts the app back on its sink. shairport-sync honours the volume it is sent, as a receiver in a home does:
// the room plays at the level it was turned on at. Real time throughout: each wait only has a generous bound.

#include "tests/app/shell/programme/BusSessionPrive.hpp"
#include "tests/app/shell/programme/FenetresProgramme.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/BusSystemePrive.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/PairXvfb.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

bool silencieux(const std::vector<std::int16_t>& echantillons) {
    return std::all_of(echantillons.begin(), echantillons.end(), [](std::int16_t x) { return x == 0; });
}

// The whole desktop: shairport-sync's room announced as "Cuisine", PulseAudio, both buses, and Spotify chosen
// as the source at an earlier run.
class ProgrammeSalle : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(prefixe_.size(), 12u) << "shairport-sync's AirPlay 1 service not seen";
        std::filesystem::create_directories(reglages_ + "/auralin");
        std::ofstream(reglages_ + "/auralin/preferences.json") << R"({"source": "com.spotify.client"})";
    }

    // Qt Quick draws with the software renderer: through Xvfb's GL the panel's window shows nothing.
    std::map<std::string, std::string> bureau() const {
        return {{"DISPLAY", xvfb_.affichage()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"QT_QUICK_BACKEND", "software"},
                {"DBUS_SESSION_BUS_ADDRESS", busSession_.adresse()},
                {"XDG_CONFIG_HOME", reglages_}};
    }

    // A second launch asks the first to open its panel, then leaves; the test clicks the only room's tile.
    void cliqueLaTuile(ProgrammeLance& programme) {
        {
            ProgrammeLance second({}, bureau());
            EXPECT_EQ(second.attendsFin(), 0);
        }
        std::optional<Fenetre> panneau;
        ASSERT_TRUE(ProgrammeLance::attends(20s, [&] {
            panneau = fenetreDe(xvfb_, programme.pid());
            return panneau && panneau->hauteur > 100;
        })) << "le panneau ne s'ouvre pas";
        // The only tile sits above the footer (24) and its spacing (12), inside the bottom margin (12); a
        // tile is 48 high.
        const int x = panneau->x + panneau->largeur / 2;
        const int y = panneau->y + panneau->hauteur - 12 - 24 - 12 - 24;
        ASSERT_TRUE(xvfb_.xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
        clic_ = "panneau " + std::to_string(panneau->x) + "," + std::to_string(panneau->y) + " " +
                std::to_string(panneau->largeur) + "x" + std::to_string(panneau->hauteur) + ", clic en " +
                std::to_string(x) + "," + std::to_string(y) + "\n";
    }

    PairXvfb xvfb_;
    PairShairport shairport_;
    BusSystemePrive busSysteme_{shairport_.valeur("BUS")};
    std::string prefixe_ = prefixeRaop();
    Processus annonce_ = avahiPublish({"Cuisine", "_airplay._tcp", std::to_string(shairport_.port()),
                                       "deviceid=" + avecDeuxPoints(prefixe_)});
    PairSon son_{ServeurSon::pulseaudio};
    BusSessionPrive busSession_;
    std::string reglages_ = son_.dossier() + "/reglages";
    std::string clic_;
};

} // namespace

// paplay stands for Spotify, which the user chose as the source in the menu at an earlier run: with nothing
// saying it plays over MPRIS, the panel's header shows the chosen app and lists the rooms beneath it.
TEST_F(ProgrammeSalle, UnClicSurLaTuileJoueLeSonDeLAppSurShairportSyncEtSigtermRendLeSonALOrdinateur) {
    ProgrammeLance programme({}, bureau());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();

    const auto fichier = son_.dossier() + "/signal.wav";
    ecrisSignal(fichier, son_.frequence(), 30);
    AppMusique app(fichier, "spotify", "com.spotify.Client");
    const auto client = son_.clientQuiJoue("spotify");
    ASSERT_TRUE(client);

    cliqueLaTuile(programme);
    ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : prête en", 60s)) << clic_ << programme.texte();

    ASSERT_TRUE(ProgrammeLance::attends(30s, [&] { return son_.puitsDuClient(*client) != "speakers"; }))
        << programme.texte();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(silencieux(son_.ecouteMoniteur("speakers"))) << "le son de l'app sort encore de l'ordinateur";
    std::this_thread::sleep_for(3s);

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(60s), 0) << programme.texte();
    const auto lignes = programme.lignes();
    const auto arret = std::find(lignes.begin(), lignes.end(),
                                 "arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture");
    ASSERT_NE(arret, lignes.end()) << programme.texte();
    EXPECT_EQ(lignes.back(), "=== Auralin quittée ===") << programme.texte();
    EXPECT_TRUE(ProgrammeLance::attends(10s, [&] { return son_.puitsDuClient(*client) == "speakers"; }));
    EXPECT_TRUE(son_.puitsDeCapture().empty());

    // No level was retained for the room: it starts at 0.25, sent as -22.5 dB, which shairport-sync turns
    // into an attenuation of about 50 dB. The signal, at a quarter of full scale, then peaks near 24: well
    // above the receiver's dither (a least significant bit or two), far below what a full scale would give.
    EXPECT_NE(shairport_.texteJournal().find("airplay volume is -22.500000"), std::string::npos)
        << "shairport-sync n'a pas reçu le volume de départ";
    const auto joue = shairport_.echantillonsJoues();
    const auto audibles = std::count_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 8 || x <= -8; });
    const auto fortes = std::count_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 256 || x <= -256; });
    EXPECT_GT(audibles, 2 * static_cast<std::ptrdiff_t>(son_.frequence()))
        << joue.size() << " échantillons joués par shairport-sync, " << audibles << " au-dessus de son bruit";
    EXPECT_EQ(fortes, 0) << "la pièce joue plus fort que son volume de départ";
}

// A stop that cannot end in time: the user turns the room on while its speaker has stopped answering, then
// logs out (SIGTERM), and the computer is frozen for longer than the program's bound on its stop (as when the
// lid is closed right then; the bound is counted on the clock that runs through sleep). On waking, the stop
// is past its bound: the program says so and exits at once with status 1, leaving the room as it is.
TEST_F(ProgrammeSalle, UnArretQuiDepasseSaBorneFinitEnSortieForceeAvecLeStatut1) {
    ProgrammeLance programme({}, bureau());
    ASSERT_TRUE(programme.attendsLigne("prête (build de sortie, sans canal de commandes)")) << programme.texte();
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : ", 60s)) << programme.texte();

    std::string pidShairport;
    std::ifstream(shairport_.valeur("DOSSIER") + "/pids") >> pidShairport;
    ASSERT_FALSE(pidShairport.empty());
    ::kill(std::stoi(pidShairport), SIGSTOP);
    cliqueLaTuile(programme);
    ASSERT_TRUE(programme.attendsLigne("allume « Cuisine » : aucun volume retenu", 30s)) << clic_ << programme.texte();

    programme.signal(SIGTERM);
    ASSERT_TRUE(programme.attendsLigne("arrêt propre (signal SIGTERM) : enceintes d'abord, puis capture"))
        << programme.texte();
    // The stop waits for the turning on, which the silent speaker holds: frozen now, past the bound.
    programme.signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(31));
    programme.signal(SIGCONT);
    const auto statut = programme.attendsFin(60s);
    ::kill(std::stoi(pidShairport), SIGCONT);
    ASSERT_EQ(statut, 1) << programme.texte();
    const auto lignes = programme.lignes();
    EXPECT_EQ(lignes.back(), "arrêt propre pas fini après 30.00 s, sortie forcée (enceintes et capture laissées en "
                             "l'état, comme après un plantage)")
        << programme.texte();
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "=== Auralin quittée ==="), 0);
}
