// What the Linux side of the package decides on its own: D-Bus errors, "file:" addresses, installed
// apps.

#include "app/EnEcoute/ActeurPrincipal.hpp"
#include "app/EnEcoute/AdresseFichier.hpp"
#include "app/EnEcoute/ErreursMpris.hpp"
#include "app/EnEcoute/LocalisationApps.hpp"
#include "tests/app/EnEcoute/Affichage.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace Auralin;
namespace fs = std::filesystem;

// Checks four separate decisions: on which thread a piece of work runs, which application error a
// D-Bus error name becomes, which path a "file:" address gives, and which desktop entry stands for
// an installed app. The error and address tests walk tables of inputs with their expected results.
// The first test instead drives an event loop by hand, and the last one searches real directories
// named by environment variables.
TEST(LinuxEnEcoute, surActeurPrincipalAussitotSurLeFilPrincipalSinonPoste) {
    asio::io_context contexte;
    const VoieRetour principal(contexte.get_executor());
    std::vector<int> ordre;
    std::vector<std::thread::id> fils;
    // Keeps the thread as well as the order, since the right order alone would not show where the
    // work ran.
    const auto note = [&](int numero) {
        ordre.push_back(numero);
        fils.push_back(std::this_thread::get_id());
    };
    // Called from the test's own thread, the work is done before the call returns, although the
    // context has not run yet.
    surActeurPrincipal(principal, [&] { note(1); });
    EXPECT_EQ(ordre, std::vector<int>{1});
    // From another thread the work is only queued. Joining first ensures that the call has
    // finished before the order is read, and that no two threads touch the vectors at once.
    std::thread([&] { surActeurPrincipal(principal, [&] { note(2); }); }).join();
    EXPECT_EQ(ordre, std::vector<int>{1});
    // Runs the queued work on this thread and returns once nothing is left to do.
    contexte.run();
    EXPECT_EQ(ordre, (std::vector<int>{1, 2}));
    EXPECT_EQ(fils.back(), std::this_thread::get_id());
}

TEST(LinuxEnEcoute, erreursDBus) {
    const auto m = AppEnEcoute::musique;
    // The whole name decides, not its last word: the final row also ends in NoReply, but under a
    // player's own prefix, so it gives the same general error as Failed instead of a timeout.
    const std::vector<std::pair<const char*, ErreurEnEcoute>> table{
        {"org.freedesktop.DBus.Error.NoReply", ErreurEnEcoute::delaiDepasse(m)},
        {"org.freedesktop.DBus.Error.Timeout", ErreurEnEcoute::delaiDepasse(m)},
        {"org.freedesktop.DBus.Error.TimedOut", ErreurEnEcoute::delaiDepasse(m)},
        {"org.freedesktop.DBus.Error.ServiceUnknown", ErreurEnEcoute::appFermee(m)},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", ErreurEnEcoute::appFermee(m)},
        {"org.freedesktop.DBus.Error.Disconnected", ErreurEnEcoute::appFermee(m)},
        {"org.freedesktop.DBus.Error.AccessDenied", ErreurEnEcoute::autorisationRefusee(m)},
        {"org.freedesktop.DBus.Error.UnknownMethod", ErreurEnEcoute::appleEvent(m, -1708)},
        {"org.freedesktop.DBus.Error.UnknownInterface", ErreurEnEcoute::appleEvent(m, -1708)},
        {"org.freedesktop.DBus.Error.UnknownObject", ErreurEnEcoute::appleEvent(m, -1708)},
        {"org.freedesktop.DBus.Error.UnknownProperty", ErreurEnEcoute::appleEvent(m, -1708)},
        {"org.freedesktop.DBus.Error.NotSupported", ErreurEnEcoute::appleEvent(m, -1708)},
        {"org.freedesktop.DBus.Error.InvalidArgs", ErreurEnEcoute::appleEvent(m, -1701)},
        {"org.freedesktop.DBus.Error.InvalidSignature", ErreurEnEcoute::appleEvent(m, -1701)},
        {"org.freedesktop.DBus.Error.NoMemory", ErreurEnEcoute::appleEvent(m, -108)},
        {"org.freedesktop.DBus.Error.LimitsExceeded", ErreurEnEcoute::appleEvent(m, -108)},
        {"org.freedesktop.DBus.Error.Failed", ErreurEnEcoute::appleEvent(m, -10000)},
        {"org.mpris.MediaPlayer2.Player.Error.NoReply", ErreurEnEcoute::appleEvent(m, -10000)},
    };
    for (const auto& [nom, erreur] : table)
        EXPECT_EQ(erreurEnEcoute(m, nom), erreur) << nom;
}

TEST(LinuxEnEcoute, adressesDeFichiers) {
    using namespace std::string_view_literals;
    const std::vector<std::pair<std::string_view, std::optional<fs::path>>> table{
        {"file:///a/b\0c.jpg"sv, std::nullopt},
        {"file:///home/a/cover.jpg", "/home/a/cover.jpg"},
        {"FILE://localhost/home/a/Mon%20album/cover.jpg", "/home/a/Mon album/cover.jpg"},
        {"file:///a/%C3%A9t%C3%A9.png", "/a/été.png"},
        {"file:///a/b.jpg?x=1#y", "/a/b.jpg"},
        {"file://hote/a/b.jpg", std::nullopt},
        {"file://", std::nullopt},
        {"file:a/b.jpg", std::nullopt},
        {"https://i.example/a.jpg", std::nullopt},
        {"file:///a/%00.jpg", std::nullopt},
        {"file:///a/%zz.jpg", std::nullopt},
        {"file:///a/%4", std::nullopt},
    };
    for (const auto& [adresse, chemin] : table)
        EXPECT_EQ(cheminDepuisAdresseFichier(adresse), chemin) << adresse;
}

TEST(LinuxEnEcoute, appsInstallees) {
    const auto table = TableIdentites::standard();
    // The process number in the name keeps test processes running at the same time out of each
    // other's directory.
    const fs::path dossier = fs::temp_directory_path() / ("auralin-xdg-" + std::to_string(::getpid()));
    fs::create_directories(dossier / "maison/applications");
    fs::create_directories(dossier / "systeme/applications");
    std::ofstream(dossier / "systeme/applications/com.spotify.Client.desktop") << "[Desktop Entry]\n";
    ::setenv("XDG_DATA_HOME", (dossier / "maison").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ("relatif:" + (dossier / "systeme").string()).c_str(), 1);
    // Only the system directory has an entry so far. The relative directory listed before it must
    // not stop the search.
    EXPECT_EQ(emplacement(AppEnEcoute::spotify, table), dossier / "systeme/applications/com.spotify.Client.desktop");
    // The user's own entry comes first, and the first id of the table before the next.
    std::ofstream(dossier / "maison/applications/spotify.desktop") << "[Desktop Entry]\n";
    // The system entry still exists, so this shows the user's directory winning over it even under
    // a different file name.
    EXPECT_EQ(emplacement(AppEnEcoute::spotify, table), dossier / "maison/applications/spotify.desktop");
    EXPECT_EQ(emplacement(AppEnEcoute::podcasts, table), std::nullopt);
    // Reached even when a check above fails, because EXPECT_ macros let the test go on.
    fs::remove_all(dossier);
}
