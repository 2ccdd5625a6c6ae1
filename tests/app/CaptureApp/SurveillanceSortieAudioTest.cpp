// Which apps produce sound, on a scripted source: the first reading is silent, later changes call back once,
// and an app's auxiliary processes count as the app.

#include "app/CaptureApp/SurveillanceSortieAudio.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

using namespace Auralin;
using AuralinPlateforme::ClientPulse;
using AuralinPlateforme::EtatSon;
using AuralinPlateforme::FluxPulse;

namespace {

class SourceScriptee final : public AuralinPlateforme::SourceEtatSon {
public:
    void demarre(Recepteur recepteur) override { recepteur_ = std::move(recepteur); }
    void arrete() override { recepteur_ = {}; }
    void envoie(EtatSon etat) {
        if (recepteur_) recepteur_(std::move(etat));
    }

private:
    Recepteur recepteur_;
};

// Clients playing (or paused) one stream each, in order.
EtatSon etat(const std::vector<std::pair<std::string, bool>>& joueurs) {
    EtatSon etat;
    std::uint32_t index = 1;
    for (const auto& [programme, joue] : joueurs) {
        etat.clients.push_back(ClientPulse{index, 0, "", programme, ""});
        etat.flux.push_back(FluxPulse{100 + index, index, 0, !joue, programme});
        ++index;
    }
    return etat;
}

struct Montage {
    asio::io_context principal;
    asio::io_context bloquant;
    std::shared_ptr<SourceScriptee> source = std::make_shared<SourceScriptee>();
    SurveillanceSortieAudio sortie{principal.get_executor(), source, bloquant.get_executor()};
    int changements = 0;

    Montage() {
        sortie.surChangement = [this] { ++changements; };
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

TEST(SurveillanceSortieAudio, LaPremiereLectureNAppellePasLesChangementsSi) {
    Montage m;
    m.sortie.demarre();
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({{"com.spotify.Client", true}, {"org.gnome.Rhythmbox3", false}}));
    m.tourne();
    EXPECT_EQ(m.changements, 0);
    EXPECT_TRUE(m.sortie.sortDuSon("com.spotify.client"));
    EXPECT_FALSE(m.sortie.sortDuSon("com.apple.Music"));

    // A change that leaves the set as it is calls nothing; one that changes it calls once.
    m.source->envoie(etat({{"com.spotify.Client", true}, {"mpv", false}}));
    m.tourne();
    EXPECT_EQ(m.changements, 0);
    m.source->envoie(etat({{"com.spotify.Client", true}, {"org.gnome.Rhythmbox3", true}}));
    m.tourne();
    EXPECT_EQ(m.changements, 1);
    EXPECT_TRUE(m.sortie.sortDuSon("com.apple.Music"));

    m.sortie.arrete();
    m.sortie.arrete();
    m.source->envoie(etat({}));
    m.tourne();
    EXPECT_EQ(m.changements, 1);
    // The last set still answers.
    EXPECT_TRUE(m.sortie.sortDuSon("com.apple.Music"));

    // A new start reads again, silently.
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({}));
    m.tourne();
    EXPECT_EQ(m.changements, 1);
    EXPECT_FALSE(m.sortie.sortDuSon("com.spotify.client"));
    m.sortie.arrete();
    m.tourne();
}

TEST(SurveillanceSortieAudio, LesProcessusAuxiliairesComptentPourLeurApp) {
    Montage m;
    m.sortie.demarre();
    m.tourne();
    m.source->envoie(etat({{"com.spotify.client.helper", true}, {"com.spotify.clientx", true}, {"", true}}));
    m.tourne();
    EXPECT_TRUE(m.sortie.sortDuSon("com.spotify.client"));
    EXPECT_EQ(m.sortie.processusQuiSortent(),
              (std::set<std::string>{"com.spotify.client.helper", "com.spotify.clientx"}));
    m.source->envoie(etat({{"com.spotify.clientx", true}}));
    m.tourne();
    EXPECT_FALSE(m.sortie.sortDuSon("com.spotify.client"));
    EXPECT_EQ(m.changements, 1);
    m.sortie.arrete();
    m.tourne();
}

} // namespace
