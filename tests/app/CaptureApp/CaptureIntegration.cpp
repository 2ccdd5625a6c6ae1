// The capture against real sound servers, PulseAudio 16 and PipeWire's pulse server: the app's sound reaches
// the sender bit for bit while the speakers fall silent, its streams follow it and go back where they were,
// other programs' streams never stay on its sink, a player that an interpreter runs is known by its process's
// name, no track a real player starts is heard on the speakers, the sink's name and what the server stores
// about it stay the same from one capture to the next, and a crashed run's sink is cleaned up at the next
// start.

#include "app/CaptureApp/Capture.hpp"
#include "app/CaptureApp/LectureProcessus.hpp"

#include "plateforme/CarteRestauration.hpp"
#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/ProgrammeSon.hpp"
#include "plateforme/RequetesPulse.hpp"
#include "tests/app/CaptureApp/RenvoisCapture.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/MixeurPulse.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ParcoursSignal.hpp"
#include "tests/commun/ProcessusChoisis.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
        return attendsQue([&] { return serveur().puitsDuClient(client).value_or("").starts_with("auralin-capture"); });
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
    // Nothing lost by the capture; a stop of a busy machine's server is counted apart.
    EXPECT_EQ(compteurs.imagesPerdues, compteurs.imagesSansEnregistrement);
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

// Only the captured programs go to the rooms: another program's stream on the capture's sink goes back to the
// computer's output, whether it was moved there before the capture followed the streams, made there, or moved
// there while captured; the captured app stays, and each return is told.
TEST_P(CaptureSurServeur, UnAutreProgrammeSurLaSortieDeCaptureRetourneALOrdinateur) {
    std::unique_ptr<AppMusique> app, avant, faite, deplacee;
    const auto client = lanceApp(app, "spotify");
    const auto clientAvant = lanceApp(avant, "avant");
    Capture capture(std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence()));
    const Renvois renvois(capture);
    capture.prepare({client});
    ASSERT_EQ(serveur().puitsDeCapture().size(), 1u);
    const auto notre = serveur().puitsDeCapture().front().nom;
    ASSERT_TRUE(deplaceCommeUnMixeur(serveur(), clientAvant,
                                     serveur().fluxDuClient(clientAvant).front().index, notre));

    capture.lance(true);
    ASSERT_TRUE(surCapture(client));
    EXPECT_TRUE(sur(clientAvant, "speakers"));

    const auto clientFaite = lanceApp(faite, "faite", notre);
    EXPECT_TRUE(sur(clientFaite, "speakers"));

    const auto clientDeplacee = lanceApp(deplacee, "deplacee");
    EXPECT_TRUE(deplaceCommeUnMixeur(serveur().fluxDuClient(clientDeplacee).front().index, notre,
                                     [&] { return renvois.contient("deplacee"); }));
    EXPECT_TRUE(sur(clientDeplacee, "speakers"));

    EXPECT_EQ(serveur().puitsDuClient(client), notre);
    capture.arrete();
    EXPECT_EQ(renvois.qui(), (std::vector<std::string>{"avant", "faite", "deplacee"}));
}

// An app that quits and starts again while a room plays is captured anew: its new stream goes straight to the
// new capture sink (the server remembers where its kind of stream went), as the sink's recording starts. The
// recording gets that stream's sound whether it already played on the sink when the recording started or came
// after. PipeWire 0.3.65 left a recording whose sink was suspended and resumed under a playing stream with
// exact zeros for good.
TEST_P(CaptureSurServeur, LeFluxDUneAppRevenueJoueDansLEnregistrementQuIlPrecedeOuSuive) {
    for (const bool avant : {true, false}) {
        SCOPED_TRACE(avant ? "le flux joue sur la sortie avant l'enregistrement" : "le flux vient après");
        std::unique_ptr<AppMusique> app, revenue;
        const auto client = lanceApp(app, "spotify");
        const auto envoi = std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence() * 20);
        Capture capture(envoi);
        capture.prepare({client});
        ASSERT_EQ(serveur().puitsDeCapture().size(), 1u);
        const auto notre = serveur().puitsDeCapture().front().nom;
        app.reset();
        ASSERT_TRUE(attendsQue([&] { return serveur().fluxDuClient(client).empty(); }));
        const auto revient = [&] {
            const auto clientRevenu = lanceApp(revenue, "spotify", notre);
            ASSERT_TRUE(sur(clientRevenu, notre));
        };
        if (avant) {
            ASSERT_NO_FATAL_FAILURE(revient());
            ASSERT_TRUE(attendsQue([&] { return serveur().etatPuits(notre) == "RUNNING"; }))
                << "la sortie de capture ne joue pas le flux";
        }
        const auto lancement = std::chrono::steady_clock::now();
        capture.lance(true);
        if (!avant) {
            ASSERT_NO_FATAL_FAILURE(revient());
        }

        // The first frame of sound, looked for in what came since the last look only.
        std::optional<std::int64_t> premier;
        std::int64_t vues = 0;
        const auto sonVenu = [&] {
            const auto recu = envoi->echantillons(vues);
            const auto son = std::find_if(recu.begin(), recu.end(), [](float x) { return x != 0; });
            if (son != recu.end()) premier = vues + (son - recu.begin()) / 2;
            vues += static_cast<std::int64_t>(recu.size() / 2);
            return premier.has_value();
        };
        ASSERT_TRUE(attendsQue(sonVenu, std::chrono::seconds(20)))
            << "l'enregistrement ne reçoit que des zéros (" << envoi->images() << " images)";
        RecordProperty(avant ? "msJusquAuSonDuFluxAvant" : "msJusquAuSonDuFluxApres",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - lancement)
                                            .count()));
        // A second from a fifth of a second after the first sound is the file's.
        const auto debut = *premier + serveur().frequence() / 5;
        ASSERT_TRUE(attendsQue([&] { return envoi->images() > debut + serveur().frequence(); }));
        capture.arrete();
        const auto recu = envoi->echantillons(debut);
        const auto suivi =
            parcours(signal_, std::vector<float>(recu.begin(), recu.begin() + 2 * serveur().frequence()));
        EXPECT_TRUE(suivi.debut) << "le son enregistré n'est pas le fichier joué";
        EXPECT_EQ(suivi.etrangeres, 0u);
    }
}

// The sink takes the first free name of a few, so that what the server stores per sink name stays the same
// from one capture to the next: a sink of that name that is not ours, or a capture beside, moves it on, and a
// name freed is taken again. Each capture's streams go to its own sink.
TEST_P(CaptureSurServeur, LaSortieDeCapturePrendLePremierNomLibre) {
    std::unique_ptr<AppMusique> app, autre;
    const auto client = lanceApp(app, "spotify");
    const auto clientAutre = lanceApp(autre, "musique");
    ASSERT_TRUE(serveur().pactl("load-module module-null-sink sink_name=auralin-capture"));
    const auto nouvelle = [&] {
        return std::make_unique<Capture>(std::make_shared<EnvoiAudioEnregistreur>(48000));
    };

    auto premiere = nouvelle();
    premiere->prepare({client});
    premiere->lance(true);
    EXPECT_TRUE(sur(client, "auralin-capture-2"));
    auto seconde = nouvelle();
    seconde->prepare({clientAutre});
    seconde->lance(true);
    EXPECT_TRUE(sur(clientAutre, "auralin-capture-3"));
    premiere->arrete();
    EXPECT_TRUE(sur(client, "speakers"));
    auto troisieme = nouvelle();
    troisieme->prepare({client});
    troisieme->lance(true);
    EXPECT_TRUE(sur(client, "auralin-capture-2"));
    EXPECT_TRUE(sur(clientAutre, "auralin-capture-3"));

    seconde->arrete();
    troisieme->arrete();
    EXPECT_TRUE(sur(client, "speakers"));
    EXPECT_TRUE(sur(clientAutre, "speakers"));
    EXPECT_TRUE(serveur().etiquettesDeCapture().empty());
}

// The sink a crashed run left, with the app on it, is gone before the next capture names its own, which takes
// the name back. Both servers answer an unloading before they stop listing the sink: a capture made in that
// moment took the next name, which ten leftovers in a row showed in a third of the runs.
TEST_P(CaptureSurServeur, LaSortieSuivanteReprendLeNomDUnReste) {
    // The pid of a run that has ended.
    const pid_t parti = [] {
        Processus court({"true"});
        const auto pid = court.pid();
        court.attendsFin(std::chrono::seconds(10));
        return pid;
    }();
    for (int reste = 1; reste <= 10; ++reste) {
        // An app of its own each time: on a loaded machine the ten outlast the file it plays.
        std::unique_ptr<AppMusique> app;
        const auto client = lanceApp(app, "spotify");
        ASSERT_TRUE(serveur().pactl("load-module module-null-sink sink_name=auralin-capture "
                                    "sink_properties=auralin.capture=" +
                                    std::to_string(parti) + "-reste"));
        ASSERT_TRUE(attendsQue([&] { return serveur().puitsDeCapture().size() == 1; }));
        ASSERT_TRUE(deplaceCommeUnMixeur(serveur(), client, serveur().fluxDuClient(client).front().index,
                                         "auralin-capture"));

        Capture capture(std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence()));
        capture.prepare({client});
        const auto restants = serveur().puitsDeCapture();
        ASSERT_EQ(restants.size(), 1u) << "reste " << reste;
        EXPECT_EQ(restants.front().nom, "auralin-capture") << "reste " << reste;
        capture.arrete();
    }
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
    // The leftover had the name the new sink takes: it went first, and the one sink left is this run's.
    const auto restants = serveur().puitsDeCapture();
    ASSERT_EQ(restants.size(), 1u);
    EXPECT_EQ(restants.front().nom, reste);
    const auto etiquettes = serveur().etiquettesDeCapture();
    ASSERT_EQ(etiquettes.size(), 1u);
    EXPECT_TRUE(etiquettes.front().starts_with(std::to_string(::getpid()) + "-")) << etiquettes.front();
    suivante.arrete();
    EXPECT_TRUE(serveur().puitsDeCapture().empty());
    EXPECT_TRUE(std::filesystem::is_empty(serveur().dossier() + "/etat/auralin"));
}

// An app that leaves while captured leaves the server's memory naming the capture's sink: the next capture,
// whose sink has the same name, must not take the app's later streams (PulseAudio moves a stream onto the
// sink it prefers the moment a sink of that name appears), and PulseAudio's memory names no capture sink once
// the capture ended.
TEST_P(CaptureSurBureau, UneAppPartiePendantLaCaptureNEstPasRepriseParLaSuivante) {
    std::unique_ptr<AppMusique> app, autre;
    const auto client = lanceApp(app, "spotify");
    {
        Capture capture(std::make_shared<EnvoiAudioEnregistreur>(48000));
        capture.prepare({client});
        capture.lance(true);
        ASSERT_TRUE(surCapture(client));
        app.reset();
        ASSERT_TRUE(attendsQue([&] { return serveur().fluxDuClient(client).empty(); }));
        capture.arrete();
    }
    if (GetParam() == ServeurSon::pulseaudio) {
        AuralinPlateforme::ConnexionPulse connexion("memoire", false);
        AuralinPlateforme::ConnexionPulse::Verrou verrou(connexion);
        ASSERT_EQ(connexion.attendsPret(), 0);
        const auto memoire = AuralinPlateforme::RequetesPulse::memoire(connexion);
        ASSERT_TRUE(memoire);
        for (const auto& entree : *memoire)
            EXPECT_FALSE(entree.puits.starts_with("auralin-capture")) << entree.cle;
    }

    const auto revenu = lanceApp(app, "spotify");
    EXPECT_TRUE(sur(revenu, "speakers"));
    const auto clientAutre = lanceApp(autre, "musique");
    Capture suivante(std::make_shared<EnvoiAudioEnregistreur>(48000));
    const Renvois renvois(suivante);
    suivante.prepare({clientAutre});
    suivante.lance(true);
    ASSERT_TRUE(surCapture(clientAutre));
    EXPECT_TRUE(sur(revenu, "speakers"));
    suivante.arrete();
    EXPECT_TRUE(renvois.qui().empty()) << "l'app partie a été reprise par la sortie de capture suivante";
}

// A player that an interpreter runs, as Quod Libet is (a Python script started through its first line, whose
// GStreamer sink declares "python3.11" and no application.id), is followed by the name its process runs
// under: the process list gives it to the Music app, the capture takes its stream and that of a new process of
// the same name, and the restore map names it so. Another player of the same interpreter under another name
// is not it: the server's memory makes its stream on the capture's sink, and it goes back to the speakers
// under its own name.
TEST_P(CaptureSurBureau, UnLecteurQuUnInterpreteurFaitTournerEstCaptePourSonNomDeProcessus) {
    const auto script = std::string(std::getenv("AURALIN_RACINE")) + "/tests/pairs/gstreamer/lecteur.py";
    const auto quodlibet = sousLeNom(serveur().dossier(), "quodlibet", script);
    const auto outil = sousLeNom(serveur().dossier(), "outil", script);
    // Its one client, once it plays.
    const auto joue = [&](Processus& lecteur) {
        EXPECT_EQ(lecteur.ligne(), "piste 1");
        const auto clients = serveur().clientsDuProcessus(lecteur.pid());
        if (clients.size() != 1) throw std::runtime_error("lecteur sans client : " + std::to_string(lecteur.pid()));
        return clients.front();
    };
    Processus premier({quodlibet, fichier_});
    const auto clientPremier = joue(premier);

    const auto liste = processusAudio();
    const auto trouve = std::find_if(liste.begin(), liste.end(), [&](const ProcessusAudio& processus) {
        return processus.pid == premier.pid();
    });
    ASSERT_NE(trouve, liste.end());
    EXPECT_EQ(trouve->bundle, "com.apple.Music");

    Capture capture(std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence()));
    const Renvois renvois(capture);
    capture.prepare({trouve->objet});
    capture.lance(true);
    ASSERT_TRUE(surCapture(clientPremier));
    const auto etiquettes = serveur().etiquettesDeCapture();
    ASSERT_EQ(etiquettes.size(), 1u);
    const auto carte = AuralinPlateforme::CarteRestauration::lis(
        AuralinPlateforme::CarteRestauration::chemin(etiquettes.front()));
    ASSERT_TRUE(carte);
    ASSERT_EQ(carte->flux.size(), 1u);
    EXPECT_EQ(carte->flux.front().identite, "quodlibet");

    Processus autre({outil, fichier_});
    const auto clientAutre = joue(autre);
    EXPECT_TRUE(attendsQue([&] { return renvois.contient("outil"); }));
    EXPECT_TRUE(sur(clientAutre, "speakers"));

    Processus second({quodlibet, fichier_});
    const auto clientSecond = joue(second);
    EXPECT_TRUE(surCapture(clientSecond));
    // Long enough for a return, had it been taken for another program.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(serveur().puitsDuClient(clientSecond).value_or("").starts_with("auralin-capture"));
    EXPECT_EQ(serveur().puitsDuClient(clientAutre), "speakers");

    capture.arrete();
    EXPECT_TRUE(sur(clientPremier, "speakers"));
    EXPECT_TRUE(sur(clientSecond, "speakers"));
    // GStreamer's sink may try the format on a stream of its own before it plays: each was the other player's.
    const auto qui = renvois.qui();
    EXPECT_TRUE(std::all_of(qui.begin(), qui.end(), [](const std::string& nom) { return nom == "outil"; }))
        << testing::PrintToString(qui);
}

// What only PipeWire does.
class CaptureSurPipeWire : public CaptureSurServeur {};

// PipeWire's pulse server says nothing when PipeWire links a stream to a sink: a native player's stream showed
// no sink at its last event and was linked a few milliseconds later. Only the capture's watch of a stream seen
// without a sink finds it on the capture's sink then. Here a native stream that nobody links (tests/pairs/
// inondation) is linked there by hand (`pw-link`, as a patchbay does) once the server holds it: the capture
// sees it there, and tells that it sent it back. (Such a link outlasts the move: PipeWire's session manager
// leaves alone a stream that asks not to be linked.)
TEST_P(CaptureSurPipeWire, UnFluxRelieSansAnnonceALaSortieDeCaptureEstRenvoye) {
    std::unique_ptr<AppMusique> app;
    const auto client = lanceApp(app, "spotify");
    Capture capture(std::make_shared<EnvoiAudioEnregistreur>(serveur().frequence()));
    const Renvois renvois(capture);
    capture.prepare({client});
    capture.lance(true);
    ASSERT_TRUE(surCapture(client));
    const auto notre = *serveur().puitsDuClient(client);

    const auto pipewire = "PIPEWIRE_RUNTIME_DIR=" + serveur().dossier() + "/run";
    Processus natif({"env", pipewire, AURALIN_INONDATION_PIPEWIRE, "1"});
    ASSERT_EQ(natif.ligne(), "pret 1");
    for (const std::string canal : {"FL", "FR"}) {
        std::string sortie;
        ASSERT_TRUE(executeShell("env " + pipewire + " pw-link inondation-0:output_" + canal + " " + notre +
                                     ":playback_" + canal + " 2>&1",
                                 sortie))
            << sortie;
    }
    EXPECT_TRUE(attendsQue([&] { return !renvois.qui().empty(); }));
    EXPECT_EQ(serveur().puitsDuClient(client), notre);
    capture.arrete();
}

// WirePlumber stores each sink's volume under its name (four lines): from one capture to the next, its state
// keeps the same lines.
TEST_P(CaptureSurPipeWire, NeGranditPasDUneCaptureALAutre) {
    std::unique_ptr<AppMusique> app;
    const auto client = lanceApp(app, "spotify");
    const auto fichier = serveur().dossier() + "/state/wireplumber/restore-stream";
    const auto lignes = [&] {
        std::vector<std::string> toutes;
        std::ifstream entree(fichier);
        for (std::string ligne; std::getline(entree, ligne);)
            toutes.push_back(ligne);
        return toutes;
    };
    const auto volumeAutre = [&] {
        for (const auto& ligne : lignes())
            if (ligne.starts_with("Audio/Sink:node.name:other:channelVolumes=")) return ligne;
        return std::string();
    };
    std::vector<std::size_t> tailles;
    for (int tour = 0; tour < 3; ++tour) {
        Capture capture(std::make_shared<EnvoiAudioEnregistreur>(48000));
        capture.prepare({client});
        capture.lance(true);
        ASSERT_TRUE(surCapture(client));
        capture.arrete();
        // WirePlumber writes its whole state a second after the last change: one made after the capture says
        // when everything before it is in the file.
        const auto avant = volumeAutre();
        ASSERT_TRUE(serveur().pactl("set-sink-volume other " + std::to_string(40 + tour) + "%"));
        ASSERT_TRUE(attendsQue([&] { return volumeAutre() != avant; }));
        tailles.push_back(lignes().size());
    }
    EXPECT_EQ(tailles, std::vector<std::size_t>(3, tailles.front()));
    const auto toutes = lignes();
    EXPECT_EQ(std::count_if(toutes.begin(), toutes.end(),
                            [](const std::string& ligne) {
                                return ligne.find("auralin-capture") != std::string::npos;
                            }),
              4);
}

INSTANTIATE_TEST_SUITE_P(PipeWire, CaptureSurPipeWire, testing::Values(ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

INSTANTIATE_TEST_SUITE_P(Serveurs, CaptureSurBureau, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

INSTANTIATE_TEST_SUITE_P(Serveurs, CaptureSurServeur, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

} // namespace
