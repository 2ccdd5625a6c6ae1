// A capture and the process watch beside a client that floods the sound server with streams
// (tests/pairs/inondation), on PulseAudio with its memory of moved streams and on PipeWire with WirePlumber: 200
// streams of the music role, each of whose properties changes twice a second (400 events a second), corked on
// PulseAudio, never linked on PipeWire. Meanwhile the recording keeps coming whole (every frame of the app's
// signal, in order, nothing skipped by the server, nothing lost by the capture), the watch keeps handing the
// state over, the requests of each connection keep to a pace of their own whatever the events they are told
// (counted by a relay on their connections, tests/pairs/pulse), the pulse loops' threads sleep and wake at
// their own pace too, a stream made on the capture's sink still goes back to the computer, and the user's move
// of the captured app is heard before it.
//
// On a busy machine the servers tell the flood later and the recording may stop for a while (the rooms would
// have had silence): the waits stretch, the stops are counted apart, and nothing that depends on how fast the
// machine is turns the test red.

#include "app/CaptureApp/Capture.hpp"

#include "plateforme/VeillePulse.hpp"
#include "tests/app/CaptureApp/RenvoisCapture.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/FilsDuProcessus.hpp"
#include "tests/commun/MixeurPulse.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ParcoursSignal.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

using namespace Auralin;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

constexpr int fluxInondation = 200;
// Each stream changes twice a second. Ten times a second (2,000 events a second) outran PipeWire and WirePlumber
// on two loaded cores: their backlog grew until a plain `pactl` waited 20 s for its answer.
constexpr int periodeInondationMs = 500;
// More than all the waits below at their bounds: the app plays until the end, and the sender keeps every frame.
constexpr int secondesSignal = 200;

// What a pace of its own allows a connection's requests, or a pulse loop's thread's sleeps, in `fenetre`: the
// capture lists the streams once a second at most, the watch reads the state every second or so (spaced by
// its size), a loop wakes 20 times a second at most beyond a burst of 32, the recording comes 10 times a
// second. One that answered each event would go past it hundreds of times a second.
long allure(std::chrono::duration<double> fenetre, double parSeconde, long rafale) {
    return rafale + std::lround(parSeconde * fenetre.count());
}

// How often each pulse loop's thread has slept so far.
std::map<pid_t, long> sommeilsDesBouclesPulse() {
    std::map<pid_t, long> parFil;
    for (const auto fil : filsNommes("auralin-pulse"))
        if (const auto sommeils = commutationsVolontaires(fil); sommeils >= 0) parFil[fil] = sommeils;
    return parFil;
}

// The relay's totals for one client name: requests it sent, events the server told it.
struct Comptes {
    long requetes = 0;
    long evenements = 0;
};

std::map<std::string, Comptes> lis(const Processus& compteur) {
    compteur.ecris("compte");
    std::map<std::string, Comptes> parNom;
    std::istringstream ligne(compteur.ligne());
    for (std::string entree; std::getline(ligne, entree, '\t');) {
        const auto egal = entree.rfind('=');
        const auto barre = entree.rfind('/');
        if (egal == std::string::npos || barre == std::string::npos || barre < egal) continue;
        parNom[entree.substr(0, egal)] = {std::stol(entree.substr(egal + 1, barre - egal - 1)),
                                          std::stol(entree.substr(barre + 1))};
    }
    return parNom;
}

class CaptureInondee : public testing::TestWithParam<ServeurSon> {};

TEST_P(CaptureInondee, LEnregistrementVientEntierEtLesRequetesRestentBornees) {
    const bool pipewire = GetParam() == ServeurSon::pipewire;
    PairSon serveur(GetParam(), pipewire ? "" : "memoire");
    const auto frequence = serveur.frequence();
    const auto fichier = serveur.dossier() + "/signal.wav";
    const auto signal = ecrisSignal(fichier, frequence, secondesSignal);
    // Of the music role, as the desktop's player: once it is captured the memory makes every music stream on
    // the capture's sink.
    AppMusique app(fichier, "spotify", "com.exemple.spotify", "", "music");
    const auto client = serveur.clientQuiJoue("spotify");
    ASSERT_TRUE(client);

    const auto socketCompteur = serveur.dossier() + "/compteur";
    Processus compteur({"/usr/bin/python3",
                        std::string(std::getenv("AURALIN_RACINE")) + "/tests/pairs/pulse/compteur.py",
                        socketCompteur, serveur.adresse().substr(std::string_view("unix:").size())});
    ASSERT_EQ(compteur.ligne(), "pret");
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(std::int64_t{frequence} * secondesSignal);
    Capture capture(envoi);
    const Renvois renvois(capture);
    auto veille = AuralinPlateforme::VeillePulse::nouvelle();
    std::atomic<int> etats = 0;
    {
        // The capture's and the watch's connections go through the relay; the test's own go straight to the
        // server.
        const VariableEnvironnement parLeCompteur("PULSE_SERVER", "unix:" + socketCompteur);
        capture.prepare({*client});
        veille->demarre([&](const std::optional<AuralinPlateforme::EtatSon>& etat) {
            if (etat) ++etats;
        });
    }
    capture.lance(true);
    ASSERT_TRUE(attendsQue([&] { return serveur.puitsDuClient(*client).value_or("").starts_with("auralin-capture"); }));
    const auto notre = *serveur.puitsDuClient(*client);
    const auto indexNotre = serveur.indexPuits(notre);

    Processus inondation({"env", "PIPEWIRE_RUNTIME_DIR=" + serveur.dossier() + "/run",
                          pipewire ? AURALIN_INONDATION_PIPEWIRE : AURALIN_INONDATION_PULSE,
                          std::to_string(fluxInondation), std::to_string(periodeInondationMs)});
    ASSERT_EQ(inondation.ligne(), "pret " + std::to_string(fluxInondation));
    // PipeWire's pulse server announces them over seconds, and PulseAudio's memory made them on the capture's
    // sink, whence they went back: counted once every one is on the server, at its place.
    ASSERT_TRUE(attendsQue(
        [&] {
            const auto tous = serveur.flux();
            return tous.size() > fluxInondation &&
                   std::none_of(tous.begin(), tous.end(), [&](const PairSon::Flux& flux) {
                       return flux.client != *client && flux.puits == indexNotre;
                   });
        },
        60s));
    std::this_thread::sleep_for(1s);

    auto avant = lis(compteur);
    const auto sommeilsAvant = sommeilsDesBouclesPulse();
    const auto debutFenetre = std::chrono::steady_clock::now();
    const auto imagesAvant = envoi->images();
    const int etatsAvant = etats;
    // Two seconds of the app's sound beside the flood, and as many events as the flood has streams told to the
    // capture: a capture that the events starve gets no sound.
    std::map<std::string, Comptes> apres;
    const auto evenements = [&] { return apres["Auralin"].evenements - avant["Auralin"].evenements; };
    EXPECT_TRUE(attendsQue(
        [&] {
            apres = lis(compteur);
            return envoi->images() > imagesAvant + 2 * frequence && evenements() >= fluxInondation;
        },
        60s))
        << envoi->images() - imagesAvant << " images enregistrées, " << evenements() << " évènements";
    const auto sommeilsApres = sommeilsDesBouclesPulse();
    const std::chrono::duration<double> fenetre = std::chrono::steady_clock::now() - debutFenetre;
    // The watch hands a state over at each reading the server answers, about 1.3 s apart beside 200 streams.
    // pipewire-pulse, kept busy by the flood on two loaded cores, answered no client at all for 2 s at a time
    // (its own log showed it): a reading asked in the window may be answered only after it, and its state is
    // awaited past the window, bounded.
    const auto& veilleAvant = avant["Auralin (processus)"];
    const auto& veilleApres = apres["Auralin (processus)"];
    EXPECT_TRUE(attendsQue([&] { return etats > etatsAvant; }, 60s))
        << "la surveillance ne rend plus l'état du serveur : " << veilleApres.evenements - veilleAvant.evenements
        << " évènements reçus et " << veilleApres.requetes - veilleAvant.requetes << " requêtes en "
        << fenetre.count() << " s, puis aucun état en 60 s";
    RecordProperty("evenements", std::to_string(evenements()));
    // Whatever the flood made the capture hear (the watch hears little of it: it stops listening while its
    // next reading waits), each connection asks at its own pace.
    for (const std::string nom : {"Auralin", "Auralin (enregistrement)", "Auralin (processus)"}) {
        const auto requetes = apres[nom].requetes - avant[nom].requetes;
        EXPECT_LE(requetes, allure(fenetre, 10, 10))
            << nom << " : " << requetes << " requêtes en " << fenetre.count() << " s, pour " << evenements()
            << " évènements";
        RecordProperty("requetes " + nom, std::to_string(requetes));
    }
    // Nor do their loops' threads wake at every event: each sleeps at most twice per wake-up (its hold-back,
    // its wait for the server), or while another thread holds its lock.
    long sommeilsMax = 0;
    for (const auto& [fil, apresFil] : sommeilsApres) {
        if (!sommeilsAvant.contains(fil)) continue;
        const auto sommeils = apresFil - sommeilsAvant.at(fil);
        EXPECT_LE(sommeils, allure(fenetre, 50, 64))
            << "le fil " << fil << " a dormi " << sommeils << " fois en " << fenetre.count() << " s";
        sommeilsMax = std::max(sommeilsMax, sommeils);
    }
    RecordProperty("sommeilsMax", std::to_string(sommeilsMax));

    // Made on the capture's sink in the middle of the flood, it goes back. Until then, what the capture had is
    // checked below: that stream plays the same file, and its start reaches the capture before it goes back.
    const auto imagesAvantAutre = envoi->images();
    AppMusique autre(fichier, "autre", "com.exemple.autre", notre);
    const auto clientAutre = serveur.clientQuiJoue("autre");
    ASSERT_TRUE(clientAutre);
    EXPECT_TRUE(attendsQue([&] { return serveur.puitsDuClient(*clientAutre) == "speakers"; }));
    EXPECT_TRUE(attendsQue([&] { return renvois.contient("autre"); }));
    EXPECT_EQ(serveur.puitsDuClient(*client), notre);

    // The user moves the captured app to the other sink in the middle of the flood: the capture reads the
    // changes of its own streams at once, where other streams' wait for the next listing, and lets it go
    // before it reads a stream made later. So once a stream made on its sink after the move is back, the
    // capture's change of programs leaves the app where the user put it.
    ASSERT_TRUE(deplaceCommeUnMixeur(serveur, *client, serveur.fluxDuClient(*client).front().index, "other"));
    AppMusique encore(fichier, "encore", "com.exemple.encore", notre);
    EXPECT_TRUE(attendsQue([&] { return renvois.contient("encore"); }));
    capture.changeProcessus({});
    EXPECT_EQ(serveur.puitsDuClient(*client), "other");

    veille->arrete();
    capture.arrete();
    // Nothing lost by the capture. A stop of the recording on a busy machine counts as lost, for the silence
    // the rooms would have had meanwhile: such stops are counted apart, and what came after each is the file's
    // next frames (checked below).
    const auto compteurs = capture.compteurs();
    EXPECT_EQ(compteurs.imagesPerdues, compteurs.imagesSansEnregistrement);
    EXPECT_EQ(compteurs.imagesSauteesParLeServeur, 0);
    RecordProperty("arretsEnregistrement", std::to_string(compteurs.arretsEnregistrement));
    RecordProperty("imagesSansEnregistrement", std::to_string(compteurs.imagesSansEnregistrement));
    // From a fifth of a second after the move (PipeWire loses a few milliseconds around it) to the other
    // stream's start, the frames are the file's, in order. PipeWire's graph, when late on a busy machine, plays
    // silence in place of a stretch of the app's stream, the first one included: such breaks are counted apart,
    // and PulseAudio must have none.
    const auto recu = envoi->echantillons();
    const auto fin = recu.begin() + 2 * imagesAvantAutre;
    const auto premier = std::find_if(recu.begin(), fin, [](float x) { return x != 0; }) - recu.begin();
    const auto debut = recu.begin() + premier - premier % 2 + 2 * frequence / 5;
    ASSERT_LT(debut, fin);
    const auto suivi = parcours(signal, std::vector<float>(debut, fin));
    ASSERT_TRUE(suivi.debut) << "le son capturé n'est pas le fichier joué";
    // Before the file is found, nothing but such silence.
    const auto avantLeFichier = debut + 2 * static_cast<std::ptrdiff_t>(*suivi.debut);
    EXPECT_TRUE(std::all_of(debut, avantLeFichier, [](float x) { return x == 0; }))
        << "le son capturé n'est pas le fichier joué";
    if (!pipewire) {
        EXPECT_EQ(suivi.debut, 0u);
    }
    EXPECT_EQ(suivi.etrangeres, 0u);
    EXPECT_EQ(suivi.manquantes(), 0);
    for (const auto& rupture : suivi.ruptures) {
        EXPECT_GE(rupture.saut, 0) << "à l'image " << rupture.image;
        if (!pipewire) {
            EXPECT_EQ(rupture.zeros, 0u) << "à l'image " << rupture.image;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Serveurs, CaptureInondee, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

} // namespace
