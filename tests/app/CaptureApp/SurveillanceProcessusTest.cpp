// The audio-process watch on a scripted source: what it hands over and when, on the owner's executor.

#include "app/CaptureApp/IdentiteApp.hpp"
#include "app/CaptureApp/LectureProcessus.hpp"
#include "app/CaptureApp/SurveillanceProcessus.hpp"
#include "tests/app/CaptureApp/SourceScriptee.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <pulse/def.h>

using namespace Auralin;
using AuralinPlateforme::EtatSon;

namespace {

using AuralinTests::SourceScriptee;

EtatSon etat(std::vector<AuralinPlateforme::ClientPulse> clients, std::vector<AuralinPlateforme::FluxPulse> flux) {
    return {std::move(clients), std::move(flux), {}, "speakers"};
}

struct MontageSurveillance {
    asio::io_context principal;
    asio::io_context bloquant;
    std::shared_ptr<SourceScriptee> source = std::make_shared<SourceScriptee>();
    std::vector<std::vector<ProcessusAudio>> listes;
    SurveillanceProcessus surveillance{principal.get_executor(), [this](auto liste) { listes.push_back(liste); },
                                       source, bloquant.get_executor()};

    void tourne() {
        bloquant.restart();
        bloquant.poll();
        principal.restart();
        principal.poll();
    }
    // The stop's first step, on the owner's executor; the source is stopped only by `tourne`.
    void commenceArret() {
        asio::co_spawn(principal, surveillance.arrete(), asio::detached);
        principal.restart();
        principal.poll();
    }
    void arrete() {
        commenceArret();
        tourne();
        tourne();
    }
};

TEST(SurveillanceProcessus, LaPremiereListeArriveToujoursPuisSeulementLesChangements) {
    MontageSurveillance m;
    m.surveillance.demarre();
    m.surveillance.demarre();
    m.tourne();
    EXPECT_EQ(m.source->demarrages, 1);
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 1u);
    EXPECT_TRUE(m.listes[0].empty());

    const AuralinPlateforme::ClientPulse spotify{12, 4242, "spotify", "", ""};
    const AuralinPlateforme::ClientPulse mpv{3, 0, "mpv", "", ""};
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify"}}));
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify"}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 2u);
    // The server's order, not sorted.
    EXPECT_EQ(m.listes[1], (std::vector<ProcessusAudio>{{3, 0, "mpv", false}, {12, 4242, "com.spotify.client", true}}));

    // Paused: the whole list again. A stream without a sink is not playing.
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, true, "spotify"}, {41, 3, PA_INVALID_INDEX, false, "mpv"}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 3u);
    EXPECT_FALSE(m.listes[2][1].sortEnCours);
    EXPECT_FALSE(m.listes[2][0].sortEnCours);

    // A server that cannot be read: an empty list, once.
    m.source->envoie(std::nullopt);
    m.source->envoie(std::nullopt);
    m.tourne();
    ASSERT_EQ(m.listes.size(), 4u);
    EXPECT_TRUE(m.listes[3].empty());
    m.arrete();
}

TEST(SurveillanceProcessus, RienApresLArretEtUnRedemarragePublieDeNouveau) {
    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();
    const AuralinPlateforme::ClientPulse spotify{12, 0, "", "com.spotify.Client", ""};
    m.source->envoie(etat({spotify}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 1u);
    // Made once the stop began, before the source is stopped: dropped.
    m.commenceArret();
    m.source->envoie(etat({}, {}));
    m.tourne();
    m.tourne();
    EXPECT_EQ(m.listes.size(), 1u);

    m.surveillance.demarre();
    m.tourne();
    m.source->envoie(etat({spotify}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 2u);
    EXPECT_EQ(m.listes[1], m.listes[0]);
    m.arrete();
}

TEST(IdentiteApp, LesProgrammesDesAppsSuiviesPortentLeurIdentifiant) {
    using AuralinPlateforme::ClientPulse;
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "spotify", "", ""}), "com.spotify.client");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "", "", "com.spotify.Client"}), "com.spotify.client");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "rhythmbox", "org.gnome.Rhythmbox3", ""}), "com.apple.Music");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "gpodder", "", ""}), "com.apple.podcasts");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "spotifyd", "", ""}), "spotifyd");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "mpv", "io.mpv.Mpv", ""}), "io.mpv.Mpv");
    EXPECT_EQ(identiteApp(ClientPulse{1, 0, "", "", ""}), "");
}

} // namespace
