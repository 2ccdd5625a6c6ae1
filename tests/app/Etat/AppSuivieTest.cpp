/*
 * Checks how a followed app is recognised, from its identifiers up to the capture source and mode
 * built on it. Conversions are run both ways over toutesLesApps, and a text that matches nothing
 * gives no app rather than a default. The ownership rule for bundle identifiers returns in
 * SourceCapture, where an app source also accepts the app's helpers while a process source looks
 * only at its number. The tests share no state, so their order does not matter.
 */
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
    for (const auto app : toutesLesApps) {
        // The two enums must agree on the bundle identifier, since the now-playing raw value is
        // that same text.
        EXPECT_EQ(valeurBrute(appEnEcoute(app)), bundle(app));
        EXPECT_EQ(appSuivie(appEnEcoute(app)), app);
    }
    EXPECT_EQ(std::vector(toutesLesApps.begin(), toutesLesApps.end()),
              (std::vector{AppSuivie::spotify, AppSuivie::musique, AppSuivie::podcasts}));
    EXPECT_EQ(appSuivieDe("com.apple.Music"), AppSuivie::musique);
    EXPECT_EQ(appSuivieDe("com.apple.music"), std::nullopt);
    EXPECT_EQ(appSuivieDe("com.spotify.client"), AppSuivie::spotify);
    EXPECT_EQ(appSuivieDe("com.apple.podcasts"), AppSuivie::podcasts);
    EXPECT_EQ(appSuivieDe(""), std::nullopt);
    // The raw value is the short name, distinct from the bundle identifier read by appSuivieDe,
    // and case counts in both.
    EXPECT_EQ(appSuivieDepuisValeurBrute("podcasts"), AppSuivie::podcasts);
    EXPECT_EQ(appSuivieDepuisValeurBrute("Spotify"), std::nullopt);
    for (auto app : toutesLesApps) {
        EXPECT_EQ(appSuivieDepuisValeurBrute(valeurBrute(app)), app);
        EXPECT_EQ(appSuivieDe(bundle(app)), app);
    }
    EXPECT_EQ(appSuivieDe(std::optional(SourceCapture::app(AppSuivie::podcasts))), AppSuivie::podcasts);
    // A process source names no app, so it gives nothing, just like an absent source.
    EXPECT_EQ(appSuivieDe(std::optional(SourceCapture::processus(123))), std::nullopt);
    EXPECT_EQ(appSuivieDe(std::optional<SourceCapture>()), std::nullopt);
}

TEST(AppSuivie, ProcessusPossedes) {
    struct Cas {
        std::string bundle;
        bool possede;
    };
    // An identifier belongs to the app when it is the app's own or continues it after a dot. So
    // "com.spotify.client.helper" passes, and so does a bare trailing dot, while
    // "com.spotify.clientx" fails.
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
    // The process number decides alone: 412 matches under another bundle or an empty one, and 413
    // fails even with Spotify's.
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
    // The kind of source is part of equality, so process 0 is not mistaken for an app.
    EXPECT_NE(SourceCapture::app(AppSuivie::spotify), SourceCapture::processus(0));
    const std::unordered_set<SourceCapture> sources{spotify, SourceCapture::app(AppSuivie::spotify),
                                                    processus, SourceCapture::processus(412),
                                                    SourceCapture::processus(0)};
    // Five insertions leave three: Spotify and process 412 each appear twice, process 0 once.
    EXPECT_EQ(sources.size(), 3u);

    EXPECT_EQ(ModeSource::forcee(spotify), ModeSource::forcee(SourceCapture::app(AppSuivie::spotify)));
    EXPECT_NE(ModeSource::forcee(spotify), ModeSource::automatique());
    EXPECT_TRUE(ModeSource::automatique().estAutomatique());
    EXPECT_EQ(ModeSource::forcee(processus).sourceForcee(), processus);
}

} // namespace
