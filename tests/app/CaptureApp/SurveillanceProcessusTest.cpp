// The audio-process watch on a scripted source: what it hands over and when, on the owner's executor.

#include "app/CaptureApp/IdentiteApp.hpp"
#include "app/CaptureApp/LectureProcessus.hpp"
#include "app/CaptureApp/SurveillanceProcessus.hpp"
#include "plateforme/ProgrammeSon.hpp"
#include "tests/app/CaptureApp/SourceScriptee.hpp"
#include "tests/commun/Processus.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <pulse/def.h>

#include <chrono>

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

    const AuralinPlateforme::ClientPulse spotify{12, 4242, "spotify", "", "", 12};
    const AuralinPlateforme::ClientPulse mpv{3, 0, "mpv", "", "", 3};
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify", 12}}));
    m.source->envoie(etat({mpv, spotify}, {{40, 12, 0, false, "spotify", 12}}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 2u);
    // The server's order, not sorted.
    EXPECT_EQ(m.listes[1], (std::vector<ProcessusAudio>{{3, 0, "mpv", false}, {12, 4242, "com.spotify.client", true}}));

    // Paused: the whole list again. A stream without a sink is not playing.
    m.source->envoie(
        etat({mpv, spotify}, {{40, 12, 0, true, "spotify", 12}, {41, 3, PA_INVALID_INDEX, false, "mpv", 3}}));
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
    const AuralinPlateforme::ClientPulse spotify{12, 0, "", "com.spotify.Client", "", 12};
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

// A player that reconnects at each track: its clients are one program, named after its process, listed without
// sound between two connections and gone only with the process. A client whose declared process does not hold
// is a program of its own, gone with it.
TEST(SurveillanceProcessus, UnProgrammeResteListeEntreSesConnexionsJusquALaFinDeSonProcessus) {
    AuralinTests::Processus lecteur({"sleep", "600"});
    const auto programme = AuralinPlateforme::programmeDe(lecteur.pid(), "sleep", 20);
    ASSERT_EQ(programme, AuralinPlateforme::bitProcessus | static_cast<std::uint32_t>(lecteur.pid()));
    EXPECT_EQ(AuralinPlateforme::programmeDe(lecteur.pid(), "rhythmbox", 20), 20u) << "un nom qui n'est pas le sien";
    EXPECT_EQ(AuralinPlateforme::programmeDe(0, "sleep", 20), 20u);

    MontageSurveillance m;
    m.surveillance.demarre();
    m.tourne();
    const auto client = [&](std::uint32_t index) {
        return AuralinPlateforme::ClientPulse{index, lecteur.pid(), "sleep", "", "", programme};
    };
    const auto flux = [&](std::uint32_t index, std::uint32_t client) {
        return AuralinPlateforme::FluxPulse{index, client, 0, false, "sleep", programme};
    };
    const AuralinPlateforme::ClientPulse autre{30, 77, "paplay", "", "", 30};
    const ProcessusAudio joue{programme, lecteur.pid(), "sleep", true};
    const ProcessusAudio muet{programme, lecteur.pid(), "sleep", false};

    m.source->envoie(etat({client(20), autre}, {flux(50, 20)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), (std::vector<ProcessusAudio>{joue, {30, 77, "paplay", false}}));
    // Between two tracks: no connection, still listed; the other client goes with its connection.
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{muet});
    // The next track, over a new connection: the same program.
    m.source->envoie(etat({client(21)}, {flux(51, 21)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{joue});
    // A server that cannot be read lists nothing, and still remembers the program.
    m.source->envoie(std::nullopt);
    m.source->envoie(etat({}, {}));
    m.tourne();
    ASSERT_EQ(m.listes.size(), 5u);
    EXPECT_EQ(m.listes.back(), std::vector<ProcessusAudio>{muet});

    // The process ends while the last state still shows a connection of its: gone at once, and that connection
    // does not bring it back until the server shows it no more.
    m.source->envoie(etat({client(22)}, {flux(52, 22)}));
    m.tourne();
    ASSERT_EQ(m.listes.back(), std::vector<ProcessusAudio>{joue});
    const auto avant = m.listes.size();
    lecteur.arrete();
    m.bloquant.restart();
    ASSERT_EQ(m.bloquant.run_one_for(std::chrono::seconds(30)), 1u) << "la fin du processus n'est pas dite";
    m.tourne();
    ASSERT_EQ(m.listes.size(), avant + 1);
    EXPECT_TRUE(m.listes.back().empty());
    m.source->envoie(etat({client(22)}, {flux(52, 22)}));
    m.tourne();
    EXPECT_EQ(m.listes.size(), avant + 1);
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
