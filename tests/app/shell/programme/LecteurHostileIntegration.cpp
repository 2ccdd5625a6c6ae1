// The program as a process beside a hostile MPRIS player on its session bus: one that floods its changes, one
// that sends a 10 MB title every 200 ms. The program stays usable (a second launch opens its panel), its log
// holds a bounded number of notification lines, and SIGTERM ends it with status 0.

#include "tests/app/shell/programme/BusSessionPrive.hpp"
#include "tests/app/shell/programme/FenetresProgramme.hpp"
#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;

namespace {

class LecteurHostile : public testing::TestWithParam<const char*> {
protected:
    AuralinTests::PairXvfb xvfb_;
    AuralinTests::BusSessionPrive bus_;
};

std::vector<std::string> lecteur(const std::string& bus, const std::string& mode) {
    const char* racine = std::getenv("AURALIN_RACINE");
    return {"env", "DBUS_SESSION_BUS_ADDRESS=" + bus, "/usr/bin/python3",
            std::string(racine ? racine : ".") + "/tests/pairs/mpris/lecteur.py", "org.mpris.MediaPlayer2.spotify",
            mode};
}

// The sender library's log, where the program's standard error goes: a sanitizer's report lands there.
std::string sdk(const ProgrammeLance& programme) {
    std::ifstream fichier(programme.journalSDK());
    return std::string(std::istreambuf_iterator<char>(fichier), {});
}

} // namespace

TEST_P(LecteurHostile, leProgrammeResteUtilisableEtSArreteProprement) {
    const std::map<std::string, std::string> environnement{{"DISPLAY", xvfb_.affichage()},
                                                          {"QT_QPA_PLATFORM", "xcb"},
                                                          {"QT_QUICK_BACKEND", "software"},
                                                          {"DBUS_SESSION_BUS_ADDRESS", bus_.adresse()},
                                                          {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}};
    ProgrammeLance programme({}, environnement);
    ASSERT_TRUE(programme.attendsLigne("prête (")) << programme.texte();
    AuralinTests::Processus hostile(lecteur(bus_.adresse(), GetParam()));
    ASSERT_TRUE(hostile.ligne().starts_with("pret ")) << "le lecteur hostile ne démarre pas";
    const auto debut = std::chrono::steady_clock::now();
    const bool inonde = std::string(GetParam()) == "--inonde";
    // The flooding player is heard, its notifications merged; the other one's messages are refused whole.
    if (inonde) {
        EXPECT_TRUE(programme.attendsLigne("en écoute (évènement) : notification spotify")) << programme.texte();
    }

    // While it floods, a second launch asks the first to open its panel, which it does.
    {
        ProgrammeLance second({}, environnement);
        EXPECT_EQ(second.attendsFin(), 0);
    }
    EXPECT_TRUE(ProgrammeLance::attends(30s, [&] { return AuralinTests::panneauDe(xvfb_, programme.pid()).has_value(); }))
        << "le panneau ne s'ouvre pas\n";

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(), 0) << programme.texte() << sdk(programme);
    const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - debut);

    // At most one notification line a second per playback word (and its closing count), whatever the flood.
    const auto lignes = programme.lignes();
    const auto notifications = std::count_if(lignes.begin(), lignes.end(), [](const std::string& ligne) {
        return ligne.starts_with("en écoute (évènement) : notification spotify");
    });
    if (inonde) {
        EXPECT_LE(notifications, 2 * 2 * (secondes.count() + 2)) << programme.texte();
    } else {
        EXPECT_EQ(notifications, 0) << programme.texte();
    }
    EXPECT_EQ(std::count(lignes.begin(), lignes.end(), "=== Auralin quittée ==="), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, LecteurHostile, testing::Values("--inonde", "--titres-geants"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "--inonde" ? "inonde" : "titresGeants";
                         });
