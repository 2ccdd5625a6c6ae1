// Which apps produce sound, on a scripted source: each change of the set calls back once, the first reading
// too when it finds sound (the owner has reckoned with none until it came),
// and an app's auxiliary processes count as the app. Where the user's sound goes: the default sink, never one
// of our capture sinks, told at each change.

#include "app/CaptureApp/SurveillanceSortieAudio.hpp"
#include "tests/app/CaptureApp/SourceScriptee.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

using namespace Auralin;
using AuralinPlateforme::ClientPulse;
using AuralinPlateforme::EtatSon;
using AuralinPlateforme::FluxPulse;
using AuralinPlateforme::PuitsPulse;

namespace {

using AuralinTests::SourceScriptee;

// Clients, each a program of its own, playing (or paused) one stream each, in order.
EtatSon etat(const std::vector<std::pair<std::string, bool>>& joueurs) {
    EtatSon etat;
    std::uint32_t index = 1;
    for (const auto& [identite, joue] : joueurs) {
        etat.clients.push_back(ClientPulse{index, 0, "", identite, "", identite, index});
        etat.flux.push_back(FluxPulse{100 + index, index, 0, !joue, identite, index});
        ++index;
    }
    return etat;
}

// The sinks "speakers" (1), "salon", a network tunnel (2), "casque", a Bluetooth headset (3), and our capture
// sink (4), with `parDefaut` the default.
EtatSon avecPuits(EtatSon etat, const std::string& parDefaut) {
    etat.puits = {PuitsPulse{1, "speakers", 10, false, false, "", true, 32, 2, 44100},
                  PuitsPulse{2, "salon", 11, true, false, "", false, 16, 2, 44100},
                  PuitsPulse{3, "casque", 12, false, true, "", false, 16, 2, 48000},
                  PuitsPulse{4, "auralin-capture-7-x", 13, false, false, "7-x", true, 32, 2, 44100}};
    etat.puitsParDefaut = parDefaut;
    return etat;
}

struct MontageSortieAudio {
    asio::io_context principal;
    asio::io_context bloquant;
    std::shared_ptr<SourceScriptee> source = std::make_shared<SourceScriptee>();
    SurveillanceSortieAudio sortie{principal.get_executor(), source, bloquant.get_executor()};
    int changements = 0;

    int changementsSortie = 0;

    MontageSortieAudio() {
        sortie.surChangement = [this] { ++changements; };
        sortie.surChangementSortie = [this] { ++changementsSortie; };
    }
    void tourne() {
        for (int i = 0; i < 2; ++i) {
            bloquant.restart();
            bloquant.poll();
            principal.restart();
            principal.poll();
        }
    }
};

// The server's first reading comes after the start: the owner has reckoned with no sound until then, so a
// first reading that finds an app playing calls back, and one that finds none is silent.
TEST(SurveillanceSortieAudio, ChaqueChangementDeLEnsembleAppelleUneFoisPremiereLectureComprise) {
    {
        MontageSortieAudio m;
        m.sortie.demarre();
        m.tourne();
        m.source->envoie(etat({{"org.gnome.Rhythmbox3", false}}));
        m.tourne();
        EXPECT_EQ(m.changements, 0);
        m.sortie.arrete();
        m.tourne();
    }
    MontageSortieAudio m;
    m.sortie.demarre();
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({{"com.spotify.Client", true}, {"org.gnome.Rhythmbox3", false}}));
    m.tourne();
    EXPECT_EQ(m.changements, 1);
    EXPECT_TRUE(m.sortie.sortDuSon(AppEnEcoute::spotify));
    EXPECT_FALSE(m.sortie.sortDuSon(AppEnEcoute::musique));

    // A change that leaves the set as it is calls nothing; one that changes it calls once.
    m.source->envoie(etat({{"com.spotify.Client", true}, {"mpv", false}}));
    m.tourne();
    EXPECT_EQ(m.changements, 1);
    m.source->envoie(etat({{"com.spotify.Client", true}, {"org.gnome.Rhythmbox3", true}}));
    m.tourne();
    EXPECT_EQ(m.changements, 2);
    EXPECT_TRUE(m.sortie.sortDuSon(AppEnEcoute::musique));

    m.sortie.arrete();
    m.sortie.arrete();
    m.source->envoie(etat({}));
    m.tourne();
    EXPECT_EQ(m.changements, 2);
    // The last set still answers.
    EXPECT_TRUE(m.sortie.sortDuSon(AppEnEcoute::musique));

    // A new start reads again: what changed while stopped is told.
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({}));
    m.tourne();
    EXPECT_EQ(m.changements, 3);
    EXPECT_FALSE(m.sortie.sortDuSon(AppEnEcoute::spotify));
    m.sortie.arrete();
    m.tourne();
}

TEST(SurveillanceSortieAudio, LesProcessusAuxiliairesComptentPourLeurApp) {
    MontageSortieAudio m;
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({{"com.spotify.client.helper", true}, {"com.spotify.clientx", true}, {"", true}}));
    m.tourne();
    EXPECT_TRUE(m.sortie.sortDuSon(AppEnEcoute::spotify));
    EXPECT_EQ(m.sortie.processusQuiSortent(),
              (std::set<std::string>{"com.spotify.client.helper", "com.spotify.clientx"}));
    m.source->envoie(etat({{"com.spotify.clientx", true}}));
    m.tourne();
    EXPECT_FALSE(m.sortie.sortDuSon(AppEnEcoute::spotify));
    EXPECT_EQ(m.changements, 2);
    m.sortie.arrete();
    m.tourne();
}

TEST(SortieUtilisateur, LePuitsParDefautSaufLesNotres) {
    const struct {
        std::string parDefaut;
        std::optional<SortieUtilisateur> attendue;
    } cas[] = {
        {"speakers", SortieUtilisateur{"speakers", false, false}},
        {"salon", SortieUtilisateur{"salon", true, false}},
        {"casque", SortieUtilisateur{"casque", false, true}},
        // What reaches our sink is heard only through the capture.
        {"auralin-capture-7-x", std::nullopt},
        // A default not listed (yet), or none at all.
        {"parti", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [parDefaut, attendue] : cas)
        EXPECT_EQ(sortieUtilisateurDepuis(avecPuits(etat({}), parDefaut)), attendue) << parDefaut;
}

TEST(SurveillanceSortieAudio, ChaqueChangementDeSortieEstDitAPart) {
    MontageSortieAudio m;
    m.sortie.demarre();
    m.tourne();
    EXPECT_FALSE(m.sortie.sortieUtilisateur());
    // The first reading tells the output, and the set apart.
    m.source->envoie(avecPuits(etat({{"com.spotify.Client", true}}), "speakers"));
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 1);
    EXPECT_EQ(m.changements, 1);
    EXPECT_EQ(m.sortie.sortieUtilisateur(), (SortieUtilisateur{"speakers", false, false}));

    m.source->envoie(avecPuits(etat({{"com.spotify.Client", true}}), "salon"));
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 2);
    EXPECT_TRUE(m.sortie.sortieUtilisateur()->reseau);
    EXPECT_EQ(m.changements, 1);

    // The app captured: its stream on our sink, made the default by the desktop. It still sounds; the user's
    // output is none.
    auto capture = avecPuits(etat({{"com.spotify.Client", true}}), "auralin-capture-7-x");
    capture.flux.front().puits = 4;
    m.source->envoie(capture);
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 3);
    EXPECT_FALSE(m.sortie.sortieUtilisateur());
    EXPECT_TRUE(m.sortie.sortDuSon(AppEnEcoute::spotify));

    // A change of the set alone says nothing of the output.
    m.source->envoie(avecPuits(etat({{"com.spotify.Client", false}}), "auralin-capture-7-x"));
    m.tourne();
    EXPECT_EQ(m.changements, 2);
    EXPECT_EQ(m.changementsSortie, 3);

    m.source->envoie(avecPuits(etat({}), "casque"));
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 4);
    EXPECT_TRUE(m.sortie.sortieUtilisateur()->bluetooth);
    // A server that cannot be read: no output, no sound.
    m.source->envoie(std::nullopt);
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 5);
    EXPECT_FALSE(m.sortie.sortieUtilisateur());

    // Stopped: nothing more, the last output stays.
    m.source->envoie(avecPuits(etat({}), "speakers"));
    m.tourne();
    m.sortie.arrete();
    m.source->envoie(avecPuits(etat({}), "salon"));
    m.tourne();
    EXPECT_EQ(m.changementsSortie, 6);
    EXPECT_EQ(m.sortie.sortieUtilisateur()->puits, "speakers");
}

} // namespace
