// The program as a process beside hostile speakers on its network: a real avahi-daemon announces the AirPlay 2
// test receiver, whose /info gives a name of 65,536 characters, and a second receiver announced and withdrawn
// every 3 s, so that the list of rooms changes all the time. The application log names the rooms at each
// change: it must keep growing slowly enough for its cap to hold hours of history, not minutes. Real time
// throughout; the growth is measured over a short run and given per minute.

#include "tests/app/shell/programme/ProgrammeLance.hpp"
#include "tests/commun/AnnonceAvahi.hpp"
#include "tests/commun/PairAvahi.hpp"
#include "tests/commun/PairXvfb.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using AuralinTests::ProgrammeLance;

namespace {

// As a real AirPlay 2 receiver announces itself: transient pairing, no password.
AuralinTests::Processus annonce(const std::string& nom, const RecepteurAirPlay2& recepteur, const std::string& id) {
    return AuralinTests::avahiPublish({nom, "_airplay._tcp", std::to_string(recepteur.port()), "deviceid=" + id,
                                       "model=AirPlay2,Test", "features=0x405FCA00,0x1C340", "flags=0x4", "acl=0"});
}

} // namespace

TEST(NomsHostiles, unNomSansFinAnnonceSansCesseNeRemplitPasLeJournal) {
    AuralinTests::PairXvfb xvfb;
    // Joins the namespace of the daemon: the receivers and the program started afterwards are in it.
    AuralinTests::PairAvahi avahi;
    RecepteurAirPlay2 geant({"--nom", std::string(65'536, 'X')});
    RecepteurAirPlay2 passant;
    const auto annonceGeant = annonce("Geant", geant, "02:00:00:00:00:0A");

    ProgrammeLance programme({}, {{"DISPLAY", xvfb.affichage()},
                                  {"QT_QPA_PLATFORM", "xcb"},
                                  {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus"},
                                  {"PULSE_SERVER", "unix:/nonexistent/auralin-pulse"}});
    ASSERT_TRUE(programme.attendsLigne("pièces vues (1) : XXXX", 60s)) << programme.texte();

    // Announced for 1.5 s, withdrawn for 1.5 s, for 24 s.
    const auto taille = [&] { return std::filesystem::file_size(programme.journal()); };
    const auto avant = taille();
    const auto debut = std::chrono::steady_clock::now();
    for (int tour = 0; tour < 8; ++tour) {
        {
            const auto annoncePassant = annonce("Passant", passant, "02:00:00:00:00:0B");
            std::this_thread::sleep_for(1500ms);
        }
        std::this_thread::sleep_for(1500ms);
    }
    const auto croissance = taille() - avant;
    const auto duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();

    const auto lignes = programme.lignes();
    const auto avecLePassant = std::count_if(lignes.begin(), lignes.end(), [](const std::string& ligne) {
        return ligne.starts_with("pièces vues (2) : ");
    });
    ASSERT_GE(avecLePassant, 3) << "le va-et-vient du second récepteur n'est pas vu";
    const double octetsParMinute = static_cast<double>(croissance) * 60 / duree;
    RecordProperty("octetsParMinute", static_cast<int>(octetsParMinute));
    EXPECT_LT(octetsParMinute, 100'000) << croissance << " octets en " << duree << " s";

    programme.signal(SIGTERM);
    EXPECT_EQ(programme.attendsFin(), 0);
}
