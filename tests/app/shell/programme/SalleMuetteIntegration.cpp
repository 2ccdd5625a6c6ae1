// The program as a process beside a room that answers its device information with something that is no
// property list: discovery sets it aside and plans to read it again 10 s later. A SIGTERM in between ends the
// program without waiting for that plan: the library's thread has nothing left to do once the state has
// stopped, so the exit never reaches the bound it gives that thread (its log would say so).

#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/PairAvahi.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <gmock/gmock.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;
using testing::HasSubstr;
using testing::Not;

TEST(SalleMuette, unSigtermNAttendPasLaRelecturePrevueDeLaSalle) {
    AuralinTests::PairAvahi avahi;
    AuralinTests::PairXvfb xvfb;
    RecepteurAirPlay2 salle({"--info", "non-plist"});
    AuralinTests::AnnonceAirPlay annonce(avahi, "Salon", salle.port(), "02:00:00:00:00:01");
    // Without a sound server nor a session bus: discovery alone is at work.
    ProgrammeLance programme({}, {{"DISPLAY", xvfb.affichage()},
                                  {"QT_QPA_PLATFORM", "xcb"},
                                  {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
                                  {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}});
    const auto journalSDK = [&] {
        std::ifstream fichier(programme.journalSDK());
        return std::string(std::istreambuf_iterator<char>(fichier), {});
    };
    ASSERT_TRUE(ProgrammeLance::attends(60s, [&] {
        return journalSDK().find("« Salon » joignable (127.0.0.1:" + std::to_string(salle.port()) +
                                 ") mais /info sans réponse utilisable : ") != std::string::npos;
    })) << journalSDK();
    EXPECT_THAT(journalSDK(), HasSubstr(" ; nouvel essai 1/3 dans 10 s"));

    programme.signal(SIGTERM);
    ASSERT_EQ(programme.attendsFin(60s), 0) << programme.texte();
    EXPECT_EQ(programme.lignes().back(), "=== Auralin quittée ===");
    EXPECT_THAT(journalSDK(), Not(HasSubstr("la bibliothèque travaillait encore")));
}
