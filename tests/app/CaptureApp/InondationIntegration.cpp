// A capture and the process watch beside a client that floods the sound server with streams
// (tests/pairs/inondation), on PulseAudio with its memory of moved streams and on PipeWire with WirePlumber: 200
// streams of the music role, each of whose properties changes every 100 ms (2,000 events a second), corked on
// PulseAudio, never linked on PipeWire. Meanwhile the recording keeps coming whole (every frame of the app's
// signal, in order, nothing skipped by the server), the watch keeps handing the state over, the requests both
// send stay far fewer than the events they are told (counted by a relay on their connections,
// tests/pairs/pulse), and a stream made on the capture's sink still goes back to the computer.

#include "app/CaptureApp/Capture.hpp"

#include "plateforme/VeillePulse.hpp"
#include "tests/app/CaptureApp/RenvoisCapture.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/ParcoursSignal.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

using namespace Auralin;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

constexpr int fluxInondation = 200;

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
    const auto signal = ecrisSignal(fichier, frequence, 30);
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
    auto envoi = std::make_shared<EnvoiAudioEnregistreur>(frequence * 60);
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
                          std::to_string(fluxInondation), "100"});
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
        30s));
    std::this_thread::sleep_for(1s);

    auto avant = lis(compteur);
    const auto imagesAvant = envoi->images();
    const int etatsAvant = etats;
    // Two seconds of the app's sound beside the flood: a capture that the events starve gets none.
    EXPECT_TRUE(attendsQue([&] { return envoi->images() > imagesAvant + 2 * frequence; }, 30s))
        << "l'enregistrement ne vient plus : " << envoi->images() - imagesAvant << " images";
    auto apres = lis(compteur);
    EXPECT_GT(etats, etatsAvant) << "la surveillance ne rend plus l'état du serveur";
    // What the flood made the capture hear: both answer it with far fewer requests. (The watch hears little
    // of it: it stops listening while its next reading waits.)
    const auto evenements = apres["Auralin"].evenements - avant["Auralin"].evenements;
    EXPECT_GE(evenements, fluxInondation) << "l'inondation n'a pas atteint la capture";
    for (const std::string nom : {"Auralin", "Auralin (processus)"}) {
        const auto requetes = apres[nom].requetes - avant[nom].requetes;
        EXPECT_LT(20 * requetes, evenements)
            << nom << " : " << requetes << " requêtes pour " << evenements << " évènements";
        RecordProperty("requetes " + nom, std::to_string(requetes));
    }
    RecordProperty("evenements", std::to_string(evenements));

    // Made on the capture's sink in the middle of the flood, it goes back. Until then, what the capture had is
    // checked below: that stream plays the same file, and its start reaches the capture before it goes back.
    const auto imagesAvantAutre = envoi->images();
    AppMusique autre(fichier, "autre", "com.exemple.autre", notre);
    const auto clientAutre = serveur.clientQuiJoue("autre");
    ASSERT_TRUE(clientAutre);
    EXPECT_TRUE(attendsQue([&] { return serveur.puitsDuClient(*clientAutre) == "speakers"; }));
    EXPECT_TRUE(attendsQue([&] { return renvois.contient("autre"); }));
    EXPECT_EQ(serveur.puitsDuClient(*client), notre);

    veille->arrete();
    capture.arrete();
    const auto compteurs = capture.compteurs();
    EXPECT_EQ(compteurs.imagesPerdues, 0);
    EXPECT_EQ(compteurs.imagesSauteesParLeServeur, 0);
    // From a fifth of a second after the move (PipeWire loses a few milliseconds around it) to the other
    // stream's start, the frames are the file's, in order. PipeWire's graph, when late on a busy machine, plays
    // silence in place of a stretch of the app's stream: such breaks are counted apart, and PulseAudio must have
    // none.
    const auto recu = envoi->echantillons();
    const auto fin = recu.begin() + 2 * imagesAvantAutre;
    const auto premier = std::find_if(recu.begin(), fin, [](float x) { return x != 0; }) - recu.begin();
    const auto debut = recu.begin() + premier - premier % 2 + 2 * frequence / 5;
    ASSERT_LT(debut, fin);
    const auto suivi = parcours(signal, std::vector<float>(debut, fin));
    ASSERT_EQ(suivi.debut, 0u) << "le son capturé n'est pas le fichier joué";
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
