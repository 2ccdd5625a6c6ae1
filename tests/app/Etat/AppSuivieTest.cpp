#include "app/Etat/AppSuivie.hpp"
#include "app/Etat/ModeSource.hpp"
#include "app/Etat/SourceCapture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Auralin;

namespace {

TEST(AppSuivie, IdentifiantsEtCles) {
    EXPECT_EQ(std::vector(toutesLesApps.begin(), toutesLesApps.end()),
              (std::vector{AppSuivie::spotify, AppSuivie::musique, AppSuivie::podcasts}));
    EXPECT_EQ(appSuivieDe("com.apple.Music"), AppSuivie::musique);
    EXPECT_EQ(appSuivieDe("com.apple.music"), std::nullopt);
    EXPECT_EQ(appSuivieDe("com.spotify.client"), AppSuivie::spotify);
    EXPECT_EQ(appSuivieDe("com.apple.podcasts"), AppSuivie::podcasts);
    EXPECT_EQ(appSuivieDe(""), std::nullopt);
    EXPECT_EQ(appSuivieDepuisValeurBrute("podcasts"), AppSuivie::podcasts);
    EXPECT_EQ(appSuivieDepuisValeurBrute("Spotify"), std::nullopt);
    for (auto app : toutesLesApps) {
        EXPECT_EQ(appSuivieDepuisValeurBrute(valeurBrute(app)), app);
        EXPECT_EQ(appSuivieDe(bundle(app)), app);
    }
    EXPECT_EQ(appSuivieDe(std::optional(SourceCapture::app(AppSuivie::podcasts))), AppSuivie::podcasts);
    EXPECT_EQ(appSuivieDe(std::optional(SourceCapture::processus(123))), std::nullopt);
    EXPECT_EQ(appSuivieDe(std::optional<SourceCapture>()), std::nullopt);
}

TEST(AppSuivie, ProcessusPossedes) {
    struct Cas {
        std::string bundle;
        bool possede;
    };
    const std::vector<Cas> cas{
        {"com.spotify.client", true},   {"com.spotify.client.helper", true},
        {"com.spotify.clientx", false}, {"com.spotify.Client", false},
        {"com.spotify", false},         {"", false},
        {"com.spotify.client.", true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(possede(AppSuivie::spotify, c.bundle), c.possede) << c.bundle;
}

TEST(AppSuivie, SourcesDeCapture) {
    const auto processus = SourceCapture::processus(412);
    EXPECT_TRUE(processus.correspond(412, "com.autre"));
    EXPECT_TRUE(processus.correspond(412, ""));
    EXPECT_FALSE(processus.correspond(413, "com.spotify.client"));
    const auto spotify = SourceCapture::app(AppSuivie::spotify);
    EXPECT_TRUE(spotify.correspond(1, "com.spotify.client.helper"));
    EXPECT_FALSE(spotify.correspond(412, "com.apple.Music"));

    EXPECT_EQ(processus.libelle(), "processus 412");
    EXPECT_EQ(SourceCapture::processus(-1).libelle(), "processus -1");
    EXPECT_EQ(SourceCapture::app(AppSuivie::musique).libelle(), "com.apple.Music");

    EXPECT_NE(spotify, processus);
    EXPECT_NE(SourceCapture::app(AppSuivie::spotify), SourceCapture::processus(0));
    const std::unordered_set<SourceCapture> sources{spotify, SourceCapture::app(AppSuivie::spotify),
                                                    processus, SourceCapture::processus(412),
                                                    SourceCapture::processus(0)};
    EXPECT_EQ(sources.size(), 3u);

    EXPECT_EQ(ModeSource::forcee(spotify), ModeSource::forcee(SourceCapture::app(AppSuivie::spotify)));
    EXPECT_NE(ModeSource::forcee(spotify), ModeSource::automatique());
    EXPECT_TRUE(ModeSource::automatique().estAutomatique());
    EXPECT_EQ(ModeSource::forcee(processus).sourceForcee(), processus);
}

// Desktop entries in a private set of XDG data folders.
class EmplacementApp : public testing::Test {
protected:
    void SetUp() override {
        racine_ =
            std::filesystem::temp_directory_path() / ("auralin-emplacement-" + std::to_string(::getpid()));
        std::filesystem::create_directories(racine_);
        for (const char* nom : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
            if (const char* valeur = std::getenv(nom)) avant_.emplace_back(nom, valeur);
        ::setenv("XDG_DATA_HOME", (racine_ / "maison").c_str(), 1);
        ::setenv("XDG_DATA_DIRS",
                 ((racine_ / "local").string() + ":" + (racine_ / "systeme").string()).c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DATA_DIRS");
        for (const auto& [nom, valeur] : avant_)
            ::setenv(nom.c_str(), valeur.c_str(), 1);
        std::filesystem::remove_all(racine_);
    }

    std::filesystem::path installe(const std::string& dossier, const std::string& id) {
        const auto chemin = racine_ / dossier / "applications" / id;
        std::filesystem::create_directories(chemin.parent_path());
        std::ofstream(chemin) << "[Desktop Entry]\nType=Application\nName=" << id << "\n";
        return chemin;
    }

    std::filesystem::path racine_;
    std::vector<std::pair<std::string, std::string>> avant_;
};

TEST_F(EmplacementApp, EntreeDeBureauTrouveeDansLesDossiersXdgDansLOrdre) {
    EXPECT_EQ(emplacement(AppSuivie::spotify), std::nullopt);
    const auto systeme = installe("systeme", "spotify.desktop");
    EXPECT_EQ(emplacement(AppSuivie::spotify), systeme);
    // A Flatpak of the user's own comes first.
    const auto flatpak = installe("maison", "com.spotify.Client.desktop");
    EXPECT_EQ(emplacement(AppSuivie::spotify), flatpak);
    std::filesystem::remove(flatpak);
    // A folder named like an entry is no entry.
    std::filesystem::create_directories(racine_ / "local/applications/rhythmbox.desktop");
    EXPECT_EQ(emplacement(AppSuivie::musique), std::nullopt);
    EXPECT_EQ(emplacement(AppSuivie::spotify), systeme);
    EXPECT_EQ(emplacement(AppSuivie::podcasts), std::nullopt);
}

} // namespace
