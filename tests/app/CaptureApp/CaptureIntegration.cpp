// The capture against real sound servers, PulseAudio 16 and PipeWire's pulse server: the app's sound reaches
// the sender bit for bit while the speakers fall silent, its streams follow it and go back where they were, no
// track a real player starts is heard on the speakers, and a crashed run's sink is cleaned up at the next start.

#include "app/CaptureApp/Capture.hpp"

#include "plateforme/CarteRestauration.hpp"
#include "plateforme/ProgrammeSon.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/MixeurPulse.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ParcoursSignal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Auralin;
using namespace AuralinTests;

namespace {

class CaptureSurServeur : public testing::TestWithParam<ServeurSon> {
protected:
    void SetUp() override {
        serveur_ = std::make_unique<PairSon>(GetParam());
        fichier_ = serveur_->dossier() + "/signal.wav";
        signal_ = ecrisSignal(fichier_, serveur_->frequence(), 30);
    }

    PairSon& serveur() { return *serveur_; }
    std::uint32_t lanceApp(std::unique_ptr<AppMusique>& app, const std::string& nom, const std::string& puits = "") {
        app = std::make_unique<AppMusique>(fichier_, nom, "com.exemple." + nom, puits);
        const auto client = serveur().clientQuiJoue(nom);
        if (!client) throw std::runtime_error(nom + " ne joue pas");
        return *client;
    }
    bool surCapture(std::uint32_t client) {
        return attendsQue([&] { return serveur().puitsDuClient(client).value_or("").starts_with("auralin-capture-"); });
    }
    bool sur(std::uint32_t client, const std::string& puits) {
        return attendsQue([&] { return serveur().puitsDuClient(client) == puits; });
    }

    std::unique_ptr<PairSon> serveur_;
    std::string fichier_;
    std::vector<std::int16_t> signal_;
};

TEST_P(CaptureSurServeur, LeSonDeLAppArriveExactementEtLesHautParleursSeTaisent) {
    std::unique_ptr<AppMusique> app;
    const auto client = lanceApp(app, "spotify");
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence() * 20);
    Capture capture(envoi);

    const auto format = capture.prepare({client});
    EXPECT_EQ(format, std::to_string(serveur().frequence()) + " Hz, 2 canaux, 32 bits, entrelacé");
    EXPECT_EQ(capture.frequence(), serveur().frequence());
    EXPECT_EQ(capture.objets(), std::set<std::uint32_t>{client});
    capture.lance(true);
    ASSERT_TRUE(surCapture(client));

    const auto hautParleurs = serveur().ecouteMoniteur("speakers");
    ASSERT_FALSE(hautParleurs.empty());
    EXPECT_TRUE(std::all_of(hautParleurs.begin(), hautParleurs.end(), [](std::int16_t x) { return x == 0; }));

    // A second of the app's sound, well inside the file.
    ASSERT_TRUE(attendsQue([&] { return envoi->images() > serveur().frequence() * 3 / 2; }));
    capture.arrete();
    const auto recu = envoi->echantillons();
    const auto premier = std::find_if(recu.begin(), recu.end(), [](float x) { return x != 0; }) - recu.begin();
    // A second from a fifth of a second after the move (PipeWire loses a few milliseconds around it).
    const auto debut = recu.begin() + premier - premier % 2 + 2 * serveur().frequence() / 10;
    ASSERT_LT(debut + 2 * serveur().frequence(), recu.end());
    const auto suivi = parcours(signal_, std::vector<float>(debut, debut + 2 * serveur().frequence()));
    ASSERT_EQ(suivi.debut, 0u) << "le son capturé n'est pas le fichier joué";
    // Every sample is the file's at its place. PipeWire's graph, when late on a busy machine, plays silence
    // in place of a stretch of the app's stream, then goes on from where the stream was or from further in it:
    // such zeros are counted apart, and PulseAudio must have none of them.
    EXPECT_EQ(suivi.etrangeres, 0u);
    std::size_t silences = 0;
    for (const auto& rupture : suivi.ruptures) {
        EXPECT_GT(rupture.zeros, 0u) << "saut de " << rupture.saut << " images à l'image " << rupture.image;
        EXPECT_GE(rupture.saut, 0) << "à l'image " << rupture.image;
        silences += 2 * rupture.zeros;
    }
    if (GetParam() == ServeurSon::pulseaudio) {
        EXPECT_EQ(silences, 0u);
    }
    RecordProperty("echantillonsTaisParLeServeur", static_cast<int>(silences));

    const auto compteurs = capture.compteurs();
    EXPECT_GT(compteurs.appels, 0);
    EXPECT_EQ(compteurs.imagesEcrites, envoi->images());
    EXPECT_EQ(compteurs.imagesPerdues, 0);
    EXPECT_EQ(compteurs.imagesSauteesParLeServeur, 0);
    EXPECT_NEAR(compteurs.crete, 0.25, 0.001);

    EXPECT_TRUE(sur(client, "speakers"));
    EXPECT_TRUE(serveur().puitsDeCapture().empty());
    EXPECT_TRUE(std::filesystem::is_empty(serveur().dossier() + "/etat/auralin"));
}

TEST_P(CaptureSurServeur, LesFluxSuiventLAppEtRetournentChacunChezEux) {
    std::unique_ptr<AppMusique> app, ailleurs, seconde, deplacee;
    const auto client = lanceApp(app, "spotify");
    // The same program on the other sink: it goes back there, not to the default.
    const auto clientAilleurs = lanceApp(ailleurs, "musique", "other");
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence());
    Capture capture(envoi);
    capture.prepare({client, clientAilleurs});
    capture.lance(true);
    ASSERT_TRUE(surCapture(client));
    ASSERT_TRUE(surCapture(clientAilleurs));

    // A stream the app opens while captured (here a new client of the same program) follows it.
    seconde = std::make_unique<AppMusique>(fichier_, "spotify", "com.exemple.spotify");
    std::uint32_t clientSecond = 0;
    ASSERT_TRUE(attendsQue([&] {
        for (const auto& flux : serveur().flux())
            if (flux.client != client && flux.client != clientAilleurs) clientSecond = flux.client;
        return clientSecond != 0;
    }));
    EXPECT_TRUE(surCapture(clientSecond));

    // The user moves the first stream away: it is released and not pulled back.
    const auto flux = serveur().fluxDuClient(client).front().index;
    ASSERT_TRUE(deplaceCommeUnMixeur(serveur(), client, flux, "other"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(serveur().puitsDuClient(client), "other");

    // Out of the capture and back in.
    EXPECT_EQ(capture.changeProcessus({clientSecond}), std::vector<std::uint32_t>{clientSecond});
    EXPECT_TRUE(sur(clientAilleurs, "other"));
    EXPECT_TRUE(surCapture(clientSecond));
    EXPECT_EQ(capture.objets(), std::set<std::uint32_t>{clientSecond});
    auto tenus = capture.changeProcessus({clientSecond, clientAilleurs, 999999});
    std::sort(tenus.begin(), tenus.end());
    EXPECT_EQ(tenus, (std::vector<std::uint32_t>{std::min(clientSecond, clientAilleurs),
                                                 std::max(clientSecond, clientAilleurs)}));
    EXPECT_TRUE(surCapture(clientAilleurs));

    capture.arrete();
    EXPECT_TRUE(sur(clientAilleurs, "other"));
    EXPECT_TRUE(sur(clientSecond, "speakers"));
    EXPECT_EQ(serveur().puitsDuClient(client), "other");
    EXPECT_TRUE(serveur().puitsDeCapture().empty());
    capture.arrete();
}

// A server that remembers where each app's streams were moved (module-stream-restore on PulseAudio,
// WirePlumber's own memory on PipeWire), as a desktop does.
class CaptureSurBureau : public CaptureSurServeur {
protected:
    void SetUp() override {
        serveur_ = std::make_unique<PairSon>(GetParam(), GetParam() == ServeurSon::pulseaudio ? "memoire" : "");
        fichier_ = serveur_->dossier() + "/signal.wav";
        signal_ = ecrisSignal(fichier_, serveur_->frequence(), 30);
    }
};

// A real player, mpv with its MPRIS plugin, opens a new stream at each track when it plays without gaps
// handling (Rhythmbox does so at each "next"), and starts playing it a few milliseconds after it is made. With
// the server's memory of our move, and our move at the stream's announcement, across 20 track changes while
// captured the speakers' monitor holds no sample above -60 dBFS, and each new stream reaches the capture.
TEST_P(CaptureSurBureau, AucunDebutDePisteNeSortDesHautParleurs) {
    PairMpris bus;
    constexpr int changements = 20;
    std::vector<std::string> lecteur{"env", "HOME=" + serveur().dossier(), "mpv", "--no-config",
                                     "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video", "--no-terminal",
                                     "--ao=pulse", "--gapless-audio=no"};
    for (int piste = 0; piste <= changements; ++piste) {
        lecteur.push_back(serveur().dossier() + "/piste-" + std::to_string(piste) + ".wav");
        ecrisSignal(lecteur.back(), serveur().frequence(), 4);
    }
    Processus mpv(lecteur);
    std::set<std::uint32_t> vus;
    // The stream of the track playing, once it is on `puits` (any sink when 0).
    const auto nouveauFluxSur = [&](std::uint32_t puits) {
        std::optional<PairSon::Flux> trouve;
        attendsQue([&] {
            for (const auto& flux : serveur().flux())
                if (!vus.contains(flux.index) && (puits == 0 || flux.puits == puits)) trouve = flux;
            return trouve.has_value();
        });
        if (trouve) vus.insert(trouve->index);
        return trouve;
    };
    const auto premier = nouveauFluxSur(0);
    ASSERT_TRUE(premier) << "mpv ne joue pas";

    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence() * 60);
    Capture capture(envoi);
    // mpv's clients are one program, named after its process.
    const auto programme = AuralinPlateforme::programmeDe(mpv.pid(), "mpv", premier->client);
    ASSERT_TRUE(AuralinPlateforme::estUnProcessus(programme));
    capture.prepare({programme});
    capture.lance(true);
    ASSERT_TRUE(surCapture(premier->client));
    const auto notre = serveur().puitsDeCapture().front().index;

    EnregistrementMoniteur hautParleurs(serveur(), "speakers");
    for (int changement = 1; changement <= changements; ++changement) {
        const auto avant = envoi->images();
        std::string sortie;
        ASSERT_TRUE(executeShell("playerctl --player=mpv next", sortie));
        ASSERT_TRUE(nouveauFluxSur(notre)) << "la piste " << changement << " n'est pas captée";
        // A little of the new track through the capture before the next change.
        ASSERT_TRUE(attendsQue([&] { return envoi->images() > avant + serveur().frequence() / 4; }));
    }
    const auto entendu = hautParleurs.arrete();
    capture.arrete();

    ASSERT_GT(entendu.size(), 2u * serveur().frequence()) << "les haut-parleurs n'ont pas été enregistrés";
    const auto sorti = audible(entendu, serveur().frequence());
    EXPECT_LT(sorti.creteDBFS, -60) << "des débuts de piste sont sortis des haut-parleurs : " << sorti.millisecondes
                                    << " ms au-dessus de -60 dBFS";
    RecordProperty("creteHautParleursDBFS", std::to_string(sorti.creteDBFS));
}

TEST_P(CaptureSurBureau, ApresUnPlantageLeDemarrageSuivantRemetLAppSurSaSortie) {
    std::unique_ptr<AppMusique> app;
    const auto client = lanceApp(app, "spotify");
    {
        Processus tuee({AURALIN_CAPTURE_TUEE, std::to_string(client)});
        ASSERT_EQ(tuee.ligne(), "pret");
        tuee.tue();
    }
    ASSERT_TRUE(surCapture(client));
    // The sink outlives its client, and the app stays silent on it.
    ASSERT_EQ(serveur().puitsDeCapture().size(), 1u);
    const auto reste = serveur().puitsDeCapture().front().nom;

    // The app comes back; with the server's memory, PulseAudio sends it straight to the leftover sink.
    app.reset();
    const auto revenu = lanceApp(app, "spotify");
    if (GetParam() == ServeurSon::pulseaudio) {
        EXPECT_TRUE(sur(revenu, reste));
    }

    Capture suivante(std::make_shared<EnvoiAudioEnregistreur>(48000));
    suivante.prepare({});
    EXPECT_TRUE(sur(revenu, "speakers"));
    const auto restants = serveur().puitsDeCapture();
    ASSERT_EQ(restants.size(), 1u);
    EXPECT_NE(restants.front().nom, reste);
    suivante.arrete();
    EXPECT_TRUE(serveur().puitsDeCapture().empty());
    EXPECT_TRUE(std::filesystem::is_empty(serveur().dossier() + "/etat/auralin"));
}

INSTANTIATE_TEST_SUITE_P(Serveurs, CaptureSurBureau, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

INSTANTIATE_TEST_SUITE_P(Serveurs, CaptureSurServeur, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

} // namespace
