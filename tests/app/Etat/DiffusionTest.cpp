// The broadcast coordinator on virtual time: its decisions, the chain that runs them one at a time, capture
// construction, the creation's watchdog and its abandon, the first-cycle watch, the permission request and
// the two ordered stops, with their log lines as written.

#include "tests/app/Etat/BancDiffusion.hpp"

#include "app/Etat/LibelleCompteurs.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Tache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using Auralin::AutorisationCapture;
using Auralin::EchecCapture;
using Auralin::ErreurCapture;
using Auralin::EtatCapture;
using AuralinAirPlay::FormatEntree;
using Lignes = std::vector<std::string>;

namespace {

// What one launch cycle of ten frames at half scale leaves in the counters.
const std::string unCycle =
    "1 appels, 10 images écrites, 0 perdues, plus long appel à ecrit 0.0 µs, niveau crête -6.0 dBFS";
// The account of a capture that got no cycle at all: the peak is worded as nothing but silence,
// since no sample gives a level in dBFS. The test without a first cycle compares against it.
const std::string aucunCycle =
    "0 appels, 0 images écrites, 0 perdues, plus long appel à ecrit 0.0 µs, niveau crête nul (que du silence)";
// Written with a delay of 0.0 ms because the launch gives its cycle without virtual time moving.
// The tests also wait on this line as the sign that a capture is completely up, with the grant
// noted.
const std::string lignePremierCycle = "capture : premier cycle reçu 0.0 ms après le lancement de la lecture ; "
                                      "accord de capture noté (des cycles audio arrivent)";

// Fixture for the scenarios below, on top of the bench that holds virtual time, the need, the fake
// sender, the fake captures and the log. The clock moves when a test calls temps.avance, so the
// durations in the expected lines are exact. Work on other threads is awaited with jusqua, which
// leaves the clock where it is.
class Diffusion : public AuralinTests::BancDiffusion {
protected:
    // Runs `operation` of the coordinator as a task of the main executor.
    template <typename Operation> Auralin::Tache<void> tache(Operation operation) {
        // The operations given here capture test locals by reference, so those must outlive the
        // task. Most tests wait for estFinie before reading what the operation did.
        return Auralin::lance(temps.executeur(), std::move(operation));
    }

    // A first capture of Spotify's process 7, fed at its launch.
    std::shared_ptr<Auralin::Diffusion> captureActive() {
        // The need is set before the request, since a reconciliation reads it when it runs. The
        // last call to nouvellesLignes drops the start-up lines, so a test that begins here
        // compares the lines of its own scenario alone.
        auto diffusion = cree();
        veut({client(7, "com.spotify.client")});
        diffusion->demandeReconciliation();
        jusqua([&] { return ecrite(lignePremierCycle); });
        nouvellesLignes();
        return diffusion;
    }

    // Returns once the coordinator's queue is idle, which is when the decision has been carried
    // out. That can be earlier than the state some tests need, so they also wait for the capture
    // to be active. It does not suit a test that holds an operation back, because the queue would
    // not finish.
    void reconcilie(Auralin::Diffusion& diffusion) {
        diffusion.demandeReconciliation();
        jusqua([&] { return diffusion.file().estFinie(); });
    }
};

// The known grant of an earlier run does not count as a grant now: it gives inconnue, and accordee
// has to be earned by a capture that receives sound. Without it the state is aDemander.
TEST_F(Diffusion, uneDiffusionNeuveNAttendRienEtPartDeLAccordConnuDUnePrecedenteExecution) {
    for (const bool dejaAccordee : {false, true}) {
        auto diffusion = cree(dejaAccordee);
        temps.executePrets();
        EXPECT_EQ(diffusion->autorisationCapture(),
                  dejaAccordee ? AutorisationCapture::inconnue : AutorisationCapture::aDemander);
        EXPECT_EQ(diffusion->capture(), EtatCapture::aucune());
        EXPECT_FALSE(diffusion->sourceCapturee());
        EXPECT_FALSE(diffusion->envoiDemarre());
        EXPECT_FALSE(diffusion->dernierBilanCapture());
        EXPECT_FALSE(diffusion->file().valide());
    }
    // Holds over both rounds of the loop: building a coordinator neither reads the need nor writes
    // to the log. Work starts with a request.
    EXPECT_EQ(lecturesBesoin, 0);
    EXPECT_TRUE(lignes.empty());
}

// Requests are merged through the number of times the need is read. Ten requests before the
// executor runs give read 1, the request with a client gives read 2, and ten more during that run
// give read 3 and no further one.
TEST_F(Diffusion, dixDemandesEnAttenteFontUneReconciliationEtUneDemandePendantLaMarcheEnAjouteUneSeule) {
    auto diffusion = cree();
    // No task runs between these calls, so all ten find the same reconciliation still waiting to
    // start.
    for (int i = 0; i < 10; ++i)
        diffusion->demandeReconciliation();
    jusqua([&] { return diffusion->file().estFinie(); });
    EXPECT_EQ(lecturesBesoin, 1);

    veut({client(7, "com.spotify.client")});
    // Holding the creation keeps the second reconciliation in the middle of its work, after it has
    // read the need. Requests made now cannot be served by that read and must lead to another
    // pass.
    retenirCreation = true;
    diffusion->demandeReconciliation();
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    for (int i = 0; i < 10; ++i)
        diffusion->demandeReconciliation();
    // Still 2 although ten requests were just made: a reconciliation does not start beside the one
    // under way.
    EXPECT_EQ(lecturesBesoin, 2);
    prises[0]->libere();
    jusqua([&] { return diffusion->file().estFinie(); });
    EXPECT_EQ(lecturesBesoin, 3);
    EXPECT_EQ(prises.size(), 1U); // the second found the same processes captured
}

// Follows one capture from the first request to the complete stop, with each log line, each
// notification and each call made to the sender.
TEST_F(Diffusion, premiereCaptureDeLAppEtSesAidesPuisArretOrdonneEnTroisTemps) {
    auto diffusion = cree();
    // Four candidates, two of which belong to the app: the identifier itself and the one that
    // continues it after a dot, even though that helper is silent. "com.spotify.clientX" shares
    // the letters but is another app, and an empty identifier matches nothing. Hence the two
    // processes in active(2, 48000).
    veut({client(7, "com.spotify.client"), client(8, "com.spotify.client.helper", false),
          client(9, "com.spotify.clientX"), client(5, "")});
    diffusion->demandeReconciliation();
    jusqua([&] { return ecrite(lignePremierCycle); });
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : com.spotify.client pid 70, sort du son : oui",
                      "capture : com.spotify.client.helper pid 80, sort du son : non",
                      "capture : création du tap (le serveur de son peut tarder à répondre)",
                      "capture : tap prêt en 0.00 s, 48000 Hz, 2 canaux, 32 bits, entrelacé",
                      "capture : « com.spotify.client » muette sur l'ordinateur, son écrit dans l'envoi depuis le fil "
                      "temps réel (envoi démarré en 0.00 s, lecture lancée en 0.00 s)",
                      lignePremierCycle}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(2, 48000));
    EXPECT_EQ(diffusion->sourceCapturee(), spotify());
    EXPECT_TRUE(diffusion->envoiDemarre());
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::accordee);
    EXPECT_EQ(accords, 1);
    EXPECT_EQ(sourcesCapturees, 1);
    // The sender is started once, at the format read from the tap (48000 Hz, stereo).
    EXPECT_EQ(envoi->appels(), (std::vector<Appel>{Appel::demarre(FormatEntree::stereo48k)}));

    auto arret = tache([&] { return diffusion->arreteTout(15s, "tout arrêter"); });
    // The list keeps all lines since the start, read or not: 6 from the capture and 4 expected
    // from the stop. Waiting for the tenth means the work is done before the clock is moved for
    // the task that waits on it.
    jusqua([&] { return lignes.size() == 4 + 6; });
    temps.avance(20ms); // the stop looks again whether its job has started
    jusqua([&] { return arret.estFinie(); });
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"arrêt 1/3 (tout arrêter) : enceintes tues, tampon vidé, en 0.00 s",
                      "arrêt 2/3 : envoi arrêté en 0.00 s, enceintes éteintes et libérées, volumes remis",
                      "capture de « com.spotify.client » arrêtée (tout arrêter), son rendu à l'ordinateur : " +
                          unCycle + ", dont 0 perdues avant l'arrêt",
                      "arrêt 3/3 : capture arrêtée, son rendu à l'ordinateur (arrêt complet en 0.00 s)"}));
    // The order matters to the listener: the speakers are silenced first, then the sender stops,
    // and the capture is released last. Released earlier, the app would sound on the computer
    // while the rooms still played it.
    EXPECT_EQ(envoi->appels(), (std::vector<Appel>{Appel::demarre(FormatEntree::stereo48k),
                                                   Appel::de(Operation::pause), Appel::de(Operation::arrete)}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::aucune());
    EXPECT_FALSE(diffusion->sourceCapturee());
    // One notification when the source was captured and one when it was let go.
    EXPECT_EQ(sourcesCapturees, 2);
    EXPECT_FALSE(diffusion->envoiDemarre());
    ASSERT_TRUE(diffusion->dernierBilanCapture());
    EXPECT_EQ(diffusion->dernierBilanCapture()->raison, "tout arrêter");
    EXPECT_EQ(Auralin::libelle(diffusion->dernierBilanCapture()->compteurs), unCycle);
    // Taken down off the main executor.
    EXPECT_TRUE(prises[0]->detruite());
    // Destroying a capture talks to the sound server, which may be slow to answer. The test thread
    // drives the main executor, so a different thread id shows that the executor was not held up.
    EXPECT_NE(prises[0]->filDestruction(), std::this_thread::get_id());
}

// Frames skipped by the server are found by the periodic look, which compares the total with what
// was already said. The durations follow from the rate: 1024 / 48000 is 21.3 ms, and 48000 frames
// are 1000.0 ms.
TEST_F(Diffusion, lesImagesSauteesParLeServeurSontDitesQuandEllesArriventPuisAuBilan) {
    auto diffusion = captureActive();
    diffusion->surveilleEnregistrement();
    EXPECT_TRUE(nouvellesLignes().empty());
    prises[0]->saut(1024);
    // Two looks after a single skip: the first writes the line, the second finds nothing new and
    // stays quiet.
    diffusion->surveilleEnregistrement();
    diffusion->surveilleEnregistrement();
    prises[0]->saut(48000);
    diffusion->surveilleEnregistrement();
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : le serveur de son a sauté 1024 images de l'enregistrement (21.3 ms de musique que "
                      "les pièces n'entendront pas), 1024 depuis le début de la capture",
                      "capture : le serveur de son a sauté 48000 images de l'enregistrement (1000.0 ms de musique que "
                      "les pièces n'entendront pas), 49024 depuis le début de la capture"}));

    // With no need left, the capture is released and its account is written. The skipped frames,
    // 1024 + 48000 = 49024, appear both in the lost total and as a share of it with its cause.
    besoin = Auralin::BesoinDiffusion::rien();
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes().back(),
              "capture de « com.spotify.client » arrêtée (aucune source), son rendu à l'ordinateur : 1 appels, 10 "
              "images écrites, 49024 perdues, dont 49024 sautées par le serveur de son, plus long appel à ecrit 0.0 "
              "µs, niveau crête -6.0 dBFS, dont 49024 perdues avant l'arrêt");

    // The next capture counts from nothing.
    veut({client(7, "com.spotify.client")});
    reconcilie(*diffusion);
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active; });
    nouvellesLignes();
    // 480 frames are 10.0 ms at 48000 Hz. The total must say 480 too: 49504 would mean that the
    // previous capture's count had been carried over.
    prises.back()->saut(480);
    diffusion->surveilleEnregistrement();
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : le serveur de son a sauté 480 images de l'enregistrement (10.0 ms de musique que "
                      "les pièces n'entendront pas), 480 depuis le début de la capture"}));
}

// The recording stops coming (a sound server that stalls, a starved loop thread), the state's loop looking
// every 500 ms: the log says so once it sees it, with how long, and again when it comes back, with how long
// and the silence the rooms got meanwhile; a stop that began and ended between two looks is told when seen.
// A stop is one line per 10 s at most, the rest counted; the capture's account counts the rooms' silence
// among the lost frames, up to the release for a stop still going on then.
TEST_F(Diffusion, unEnregistrementQuiNeVientPlusEstDitAvecSaDureeEtCompteAuBilan) {
    // The launch gave one cycle of 10 frames at time 0, which is why the final account has one
    // call and 10 frames more than the runs below add up to.
    auto diffusion = captureActive();
    auto& prise = *prises[0];
    // Runs of 100 ms every 100 ms, looked at every 500 ms.
    const auto joue = [&](Auralin::Duree duree) {
        // Each step delivers 4800 frames, 100 ms at 48000 Hz, then moves the clock by as much. The
        // look comes after the fifth step of each group, so at 0.5 s, 1.0 s and so on from the
        // start of the call, and the last cycle is then 100 ms old.
        for (auto t = 0ms; t < duree; t += 100ms) {
            prise.cycle(4800);
            temps.avance(100ms);
            if (t % 500ms == 400ms) diffusion->surveilleEnregistrement();
        }
    };
    const auto regarde = [&](Auralin::Duree apres) {
        temps.avance(apres);
        diffusion->surveilleEnregistrement();
    };
    joue(1s);
    EXPECT_TRUE(nouvellesLignes().empty());

    // The last cycle came at 0.9 s and this look is at 1.6 s, hence 0.70 s in the line: the age is
    // counted from the last cycle, not from the previous look.
    regarde(600ms);
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : l'enregistrement ne vient plus du serveur de son depuis "
                                         "0.70 s : les pièces reçoivent du silence à sa place"}));
    // A second look during the same stop, at 1.9 s, adds no line. The recording returns at 3.9 s,
    // which is 3.00 s after the last cycle. The rooms got 2.50 s of silence, because the first 0.5
    // s without a cycle is not counted as silence.
    regarde(300ms);
    temps.avance(2s);
    joue(500ms);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : l'enregistrement revient du serveur de son après 3.00 s sans venir : les pièces "
                      "ont reçu 2.50 s de silence à sa place, 2.50 s depuis le début de la capture"}));

    // A stop of 0.7 s between two looks, within 10 s of the first: counted, then said at the interval's end.
    temps.avance(600ms);
    // The last cycle was at 4.3 s and the next comes at 5.0 s: a stop of 0.7 s, with 0.2 s of
    // silence, over before a look could see it in progress.
    joue(1s);
    EXPECT_TRUE(nouvellesLignes().empty());
    // Brings the clock to 13 s, more than 10 s after the line written at 1.6 s. The stop that was
    // held back is then reported as a count.
    joue(7s);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : arrêts de l'enregistrement : 1 précédente(s) non journalisée(s)"}));

    // Past the interval, a stop still going on at the release.
    regarde(1900ms);
    nouvellesLignes();
    besoin = Auralin::BesoinDiffusion::rien();
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes().back(),
              "capture de « com.spotify.client » arrêtée (aucune source), son rendu à l'ordinateur : 96 appels, "
              "456010 images écrites, 201600 perdues, dont 201600 de silence dans les pièces faute d'enregistrement "
              "(3 arrêt(s), 5.70 s sans enregistrement), plus long appel à ecrit 0.0 µs, niveau crête -6.0 dBFS, "
              "dont 201600 perdues avant l'arrêt");
}

// The sender's buffer fills (the recording comes faster than the rooms play it, as when a sound server that
// stalled hands over at once what it held back): the frames it refuses are told once the refusals end, as one
// line for all the looks that saw them, at most one line per 10 s (the total says those left out), and the
// account counts them apart.
TEST_F(Diffusion, lesImagesRefuseesParLEnvoiSontDitesUneFoisParEpisodeEtCompteesAuBilan) {
    // Starts with the 10 frames of the launch already accepted by the sender; the refusals come
    // from the runs below.
    auto diffusion = captureActive();
    auto& prise = *prises[0];
    // Runs of 100 ms every 100 ms, looked at every 500 ms; the buffer full for the runs of `plein`.
    const auto joue = [&](Auralin::Duree duree, Auralin::Duree plein = 0ms) {
        // The buffer's state is set again before each run, so a call without `plein` also empties
        // it. Each refused run loses 4800 frames, or 100 ms.
        for (auto t = 0ms; t < duree; t += 100ms) {
            envoi->tamponPlein(t < plein);
            prise.cycle(4800);
            temps.avance(100ms);
            if (t % 500ms == 400ms) diffusion->surveilleEnregistrement();
        }
    };
    // Eight runs refused: 8 x 4800 = 38400 frames. The look at 1.0 s still finds refusals newer
    // than the one at 0.5 s, so the episode is not over and nothing is written yet.
    joue(1s, 800ms);
    EXPECT_TRUE(nouvellesLignes().empty()) << "still refused at the last look";
    // The look at 1.5 s finds no new refusal. That ends the episode, and one line covers what both
    // earlier looks had seen.
    joue(500ms);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : le tampon de l'envoi était plein : 38400 images de l'enregistrement perdues (800.0 ms "
                      "que les pièces n'entendront pas), venues plus vite que les pièces ne les jouent, 38400 refusées "
                      "depuis le début de la capture"}));

    // A second episode within 10 s of the first: counted, said at the interval's end; a third after it.
    joue(2s, 100ms);
    EXPECT_TRUE(nouvellesLignes().empty());
    // Ends at 11.5 s, exactly 10 s after the first line, and the look made at that moment reports
    // the episode left out.
    joue(8s);
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : tampon de l'envoi plein : 1 précédente(s) non journalisée(s)"}));
    // Two refused runs give 9600 frames. The running total is 38400 + 4800 + 9600 = 52800, so it
    // includes the episode that had no line of its own.
    joue(1s, 200ms);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : le tampon de l'envoi était plein : 9600 images de l'enregistrement perdues (200.0 ms "
                      "que les pièces n'entendront pas), venues plus vite que les pièces ne les jouent, 52800 refusées "
                      "depuis le début de la capture"}));

    // The account must agree with the runs: 1 + 10 + 5 + 20 + 80 + 10 = 126 calls, and 10 + 125 x
    // 4800 - 52800 = 547210 frames written.
    besoin = Auralin::BesoinDiffusion::rien();
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes().back(),
              "capture de « com.spotify.client » arrêtée (aucune source), son rendu à l'ordinateur : 126 appels, "
              "547210 images écrites, 52800 perdues, dont 52800 refusées par l'envoi (son tampon plein, ou l'envoi "
              "arrêté), plus long appel à ecrit 0.0 µs, niveau crête -6.0 dBFS, dont 52800 perdues avant l'arrêt");
}

// Goes through the reasons for letting a capture go, in sequence on one coordinator: no room on
// but a speaker connecting, nothing needed any more, and the app without audio processes.
TEST_F(Diffusion, lesDecisionsSelonLeBesoin) {
    // Only a speaker connecting: the sound comes back here, the sender goes on.
    auto diffusion = captureActive();
    // A speaker that is connecting needs the sender but not the sound. The capture is released so
    // that the computer is heard again, and envoiDemarre stays true.
    besoin.allumees = false;
    besoin.connexion = true;
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture de « com.spotify.client » arrêtée (plus aucune pièce allumée), son "
                                         "rendu à l'ordinateur : " +
                                         unCycle + ", dont 0 perdues avant l'arrêt"}));
    EXPECT_TRUE(diffusion->envoiDemarre());
    EXPECT_EQ(diffusion->capture(), EtatCapture::aucune());

    // Nothing on any more while sending: the sender stops first, with the frames lost before the stop.
    besoin.allumees = true;
    besoin.connexion = false;
    // The end of the queue does not by itself say that the capture is active, so the state is
    // awaited before the need is taken away.
    reconcilie(*diffusion);
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active; });
    besoin = Auralin::BesoinDiffusion::rien();
    reconcilie(*diffusion);
    const auto lues = nouvellesLignes();
    // Stops the test here if lines are missing; otherwise size() - 2 would wrap around and read
    // outside the vector.
    ASSERT_GE(lues.size(), 2U);
    EXPECT_EQ(lues[lues.size() - 2], "envoi arrêté : plus aucune pièce allumée");
    EXPECT_EQ(lues.back(), "capture de « com.spotify.client » arrêtée (aucune source), son rendu à l'ordinateur : " +
                               unCycle + ", dont 0 perdues avant l'arrêt");
    EXPECT_EQ(envoi->appels().back(), Appel::de(Operation::arrete));
    EXPECT_FALSE(diffusion->envoiDemarre());

    // The app closes its last audio process while a room is on: waiting for it, said once.
    veut({client(7, "com.spotify.client")});
    reconcilie(*diffusion);
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active; });
    nouvellesLignes();
    besoin.processus.clear();
    // Two passes with the same need: the first releases the capture and says that it waits, the
    // second must not repeat it. The state is attenteSource rather than aucune, because a room is
    // still on and the app is still wanted.
    reconcilie(*diffusion);
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture de « com.spotify.client » arrêtée (l'app n'a plus de son ouvert), son rendu à "
                      "l'ordinateur : " +
                          unCycle + ", dont 0 perdues avant l'arrêt",
                      "capture : « com.spotify.client » n'a pas de son ouvert, elle sera captée dès qu'elle en "
                      "ouvre un"}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::attenteSource());
    EXPECT_FALSE(diffusion->sourceCapturee());
}

TEST_F(Diffusion, uneCaptureQuiSonneDeuxSecondesSansCycleEchoueEtNEstRetenteQuApresUnSilencePuisDuSon) {
    // The tap is created and launched normally but delivers nothing, as when sound is expected and
    // none is received.
    reglages.cyclesAuLancement = 0;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active; });
    nouvellesLignes();

    // The 2 s must be of uninterrupted sound. Silence seen at 2.0 s cancels the 1.9 s already
    // gone, and the sound found again at 2.1 s starts a new count.
    temps.avance(1900ms);
    besoin.processus[0].sortEnCours = false; // one silent pass starts the 2 s again
    temps.avance(100ms);
    besoin.processus[0].sortEnCours = true;
    temps.avance(100ms);
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : « com.spotify.client » se met à sortir du son, aucun cycle "
                                         "encore : échec si aucun ne vient en 2.00 s"}));
    // At 4.0 s the new count stands at 1.9 s and the capture still holds; the next 100 ms complete
    // the 2 s and it fails.
    temps.avance(1900ms);
    EXPECT_EQ(diffusion->capture().cas(), EtatCapture::Cas::active);
    temps.avance(100ms);
    jusqua([&] { return diffusion->capture().enEchec(); });
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture de « com.spotify.client » arrêtée (aucun cycle reçu alors qu'une cible sort du son), "
                      "son rendu à l'ordinateur : " +
                          aucunCycle + ", dont 0 perdues avant l'arrêt",
                      "capture : échec, " + ErreurCapture::aucunCycle().description()}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::echec(EchecCapture::tap(ErreurCapture::aucunCycle())));
    EXPECT_FALSE(diffusion->sourceCapturee());
    // The sender's last call is still its start: the failure concerns the tap and does not stop
    // the rooms' connection.
    EXPECT_TRUE(envoi->appels().back() == Appel::demarre(FormatEntree::stereo48k)); // the sender runs on

    // A retry needs silence and then sound. A pass with the app still sounding does nothing, the
    // silent pass only takes note, and the return of sound creates the second capture. Without
    // this rule each pass would recreate a tap that fails in the same way.
    reconcilie(*diffusion); // still sounding: not the edge from silence
    besoin.processus[0].sortEnCours = false;
    reconcilie(*diffusion);
    EXPECT_EQ(prises.size(), 1U);
    besoin.processus[0].sortEnCours = true;
    reconcilie(*diffusion);
    EXPECT_EQ(prises.size(), 2U);
    EXPECT_EQ(nouvellesLignes().front(),
              "capture : « com.spotify.client » ressort du son après un échec sans cycle : nouvel essai");
}

// Creation and stop both begin at virtual time 0, so the warning at 10 s and the abandon at 15 s
// can be read straight off the clock.
TEST_F(Diffusion, laCreationBloqueeAvertitA10SEtToutArreterLAbandonneA15SPuisLaReponseTardiveEstDetruite) {
    retenirCreation = true;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    // Waits until the creation is really blocked on its own thread. Moving the clock earlier could
    // let the delays run before there was anything to watch.
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    EXPECT_EQ(diffusion->capture(), EtatCapture::preparation());
    auto demande = tache([&] { return diffusion->demandeAutorisation(); });
    jusqua([&] { return demande.estFinie(); }); // refused beside a creation
    // The stop cannot run at once: it is queued behind the blocked creation and gives it 15 s
    // before going on without it.
    auto arret = tache([&] { return diffusion->arreteTout(15s, "tout arrêter"); });
    nouvellesLignes();

    // One millisecond short of the limit, to pin the warning at 10 s exactly.
    temps.avance(9999ms);
    EXPECT_TRUE(nouvellesLignes().empty());
    temps.avance(1ms);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"ATTENTION capture : la création du tap ne rend pas la main après 10 s. Le serveur de son "
                      "(PulseAudio ou PipeWire) ne répond sans doute plus : vérifiez qu'il tourne (pactl info)."}));
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::enAttente);

    // 10 s + 5 s reaches the stop's limit. The creation is abandoned, and the three stop steps
    // then run in their usual order with nothing to silence and no capture to release.
    temps.avance(5s);
    jusqua([&] { return arret.estFinie(); });
    const auto lues = nouvellesLignes();
    EXPECT_EQ(lues.front(), "tout arrêter : la création du tap ne rend pas la main depuis 15.00 s (serveur de son "
                            "sans réponse ?) : abandonnée, l'arrêt passe");
    EXPECT_EQ(Lignes(lues.begin() + 1, lues.end()),
              (Lignes{"capture : création du tap abandonnée (tout arrêter) ; le tap sera détruit quand le serveur de "
                      "son rendra la main",
                      "arrêt 1/3 (tout arrêter) : envoi pas démarré, rien à taire",
                      "arrêt 2/3 : envoi arrêté en 0.00 s, enceintes éteintes et libérées, volumes remis",
                      "arrêt 3/3 : aucune capture (arrêt complet en 0.00 s)"}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::aucune());

    // The answer comes 40 s after the start, long after the abandon. The tap is not put to use: it
    // is destroyed off the main executor, and neither the authorisation nor the sender changes.
    // The sender has seen a single call, the stop.
    temps.avance(25s);
    prises[0]->libere();
    jusqua([&] { return prises[0]->detruite(); });
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : le tap abandonné a fini par rendre la main ; détruit"}));
    EXPECT_NE(prises[0]->filDestruction(), std::this_thread::get_id());
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::enAttente);
    EXPECT_EQ(envoi->appels(), (std::vector<Appel>{Appel::de(Operation::arrete)}));
}

// The 10 s warning does not end a creation. With no stop asked for, an answer at 12 s is still
// used and the capture goes on to become active.
TEST_F(Diffusion, uneCreationQuiRepondA12SPasseParLAttentePuisInconnuePuisAccordee) {
    retenirCreation = true;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    temps.avance(12s);
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::enAttente);
    std::vector<AutorisationCapture> vues;
    Auralin::Suivi suivi;
    // Each change calls the function again, which reads the new value, records it and registers
    // for the next change. This catches inconnue, a passing state that a check after the wait
    // would miss.
    std::function<void()> suis = [&] {
        auto [valeur, nouveau] = Auralin::suivre([&] { return diffusion->autorisationCapture(); }, [&] { suis(); });
        vues.push_back(valeur);
        suivi = std::move(nouveau);
    };
    suis();
    prises[0]->libere();
    // Both conditions are needed: the capture can be active before its first cycle has been
    // noticed, and it is that cycle which brings the grant.
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active && accords == 1; });
    EXPECT_EQ(vues, (std::vector<AutorisationCapture>{AutorisationCapture::enAttente, AutorisationCapture::inconnue,
                                                      AutorisationCapture::accordee}));
    EXPECT_TRUE(ecrite("capture : tap prêt en 12.00 s, 48000 Hz, 2 canaux, 32 bits, entrelacé"));
    EXPECT_TRUE(ecrite(lignePremierCycle));
}

// Same blocked creation, but the app is closing: the wait of 15 s belongs to the quit itself,
// which then goes on without the operation under way and leaves the coordinator closed.
TEST_F(Diffusion, quitterPendantUneCreationBloqueeAttend15SPuisArreteSansElle) {
    retenirCreation = true;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    nouvellesLignes();
    auto quitte = tache([&] { return diffusion->arretePourQuitter(15s); });
    temps.avance(15s);
    // Two waits, because the caller's task and the coordinator's queue are separate: the lines
    // read below need both to be over.
    jusqua([&] { return quitte.estFinie() && diffusion->file().estFinie(); });
    const auto lues = nouvellesLignes();
    ASSERT_GE(lues.size(), 2U);
    EXPECT_TRUE(lues[0].starts_with("ATTENTION capture : la création du tap ne rend pas la main après 10 s."));
    EXPECT_EQ(lues[1], "arrêt : opération en cours pas finie en 15.00 s, arrêt sans l'attendre");
    EXPECT_TRUE(ecrite("capture : création du tap abandonnée (fermeture de l'app) ; le tap sera détruit quand le "
                       "serveur de son rendra la main"));
    EXPECT_TRUE(ecrite("arrêt 1/3 (fermeture de l'app) : envoi pas démarré, rien à taire"));
    EXPECT_TRUE(ecrite("arrêt 3/3 : aucune capture (arrêt complet en 0.00 s)"));

    // Closed for good.
    auto encore = tache([&] { return diffusion->arretePourQuitter(15s); });
    diffusion->demandeReconciliation();
    jusqua([&] { return encore.estFinie(); });
    EXPECT_TRUE(nouvellesLignes().empty());
    EXPECT_EQ(lecturesBesoin, 1);
    // Lets the held creation return and waits for its tap to be destroyed, so no thread is left
    // blocked when the test ends.
    prises[0]->libere();
    jusqua([&] { return prises[0]->detruite(); });
}

// Here the late operation is the sender's start, not the tap. The quit finishes while the start is
// held, and the capture must then undo its own work when it resumes.
TEST_F(Diffusion, uneCaptureFinieApresLArretDeLAppDefaitCeQuElleADemarre) {
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    // The gate holds the sender's start after the call has been recorded, which is what the wait
    // on appels() relies on.
    auto porte = envoi->retiens(Operation::demarre);
    diffusion->demandeReconciliation();
    jusqua([&] { return !envoi->appels().empty(); });
    auto quitte = tache([&] { return diffusion->arretePourQuitter(15s); });
    temps.avance(15s);
    jusqua([&] { return quitte.estFinie(); });
    // The start has not returned, so the stop regards the sender as not started and has nothing to
    // silence.
    EXPECT_TRUE(ecrite("arrêt 1/3 (fermeture de l'app) : envoi pas démarré, rien à taire"));
    nouvellesLignes();

    // The start now succeeds although the app has already been stopped. The capture is released
    // with its own reason, and the sender is stopped a second time. Without that second stop it
    // would go on running after the quit, hence one start and two stops.
    porte->ouvre();
    jusqua([&] { return diffusion->file().estFinie(); });
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture de « com.spotify.client » arrêtée (arrêt de l'app déjà fait), son "
                                         "rendu à l'ordinateur : " +
                                         unCycle + ", dont 0 perdues avant l'arrêt"}));
    EXPECT_EQ(envoi->appels(), (std::vector<Appel>{Appel::demarre(FormatEntree::stereo48k),
                                                   Appel::de(Operation::arrete), Appel::de(Operation::arrete)}));
    EXPECT_FALSE(diffusion->envoiDemarre());
    EXPECT_EQ(diffusion->dernierBilanCapture()->raison, "arrêt de l'app déjà fait");
    EXPECT_EQ(diffusion->captureEnCours(), nullptr);
    EXPECT_TRUE(prises[0]->detruite());
}

// Another app's stream that the capture sent back to the computer is said once per ten seconds at most (a
// program that opens streams without end must not fill the log); those left out are counted when the burst
// ends.
TEST_F(Diffusion, lesFluxDAutresAppsRendusALOrdinateurSontDitsUneFoisParIntervalle) {
    // The limit is shared by all the apps: "mpv" is counted with the second "paplay" although it
    // had not been named yet.
    auto diffusion = captureActive();
    const std::string rendu =
        ", autre que l'app suivie, est arrivé sur la sortie de capture : rendu à la sortie de "
        "l'ordinateur";
    const auto avant = lignes.size();
    for (const auto* qui : {"paplay", "paplay", "mpv"})
        prises[0]->renvoie(qui);
    // The streams are reported from the capture's side and reach the log through the executor.
    // After the first line, the ready tasks are run so that the other two are counted before the
    // comparison.
    jusqua([&] { return lignes.size() > avant; });
    temps.executePrets();
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : un flux de « paplay »" + rendu}));

    // The count is written when the 10 s end, with no new stream needed to trigger it.
    temps.avance(10s);
    EXPECT_EQ(
        nouvellesLignes(),
        (Lignes{"capture : flux d'autres apps rendus à l'ordinateur : 2 précédente(s) non journalisée(s)"}));
    const auto apres = lignes.size();
    // The interval is over, so this stream gets its line at once. An empty identifier has its own
    // wording in place of empty quotes.
    prises[0]->renvoie("");
    jusqua([&] { return lignes.size() > apres; });
    EXPECT_EQ(nouvellesLignes(), (Lignes{"capture : un flux d'un programme sans identifiant" + rendu}));
}

// Changing what is captured keeps the tap and the sender: one capture is created and one sender
// call is made across both changes. A second tap would mean another creation and another wait on
// the sound server.
TEST_F(Diffusion, unProcessusDePlusOuUneAutreSourceSeCapturentDansLeMemeTapSansToucherALEnvoi) {
    auto diffusion = captureActive();
    veut({client(7, "com.spotify.client"), client(8, "com.spotify.client.helper")});
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : com.spotify.client pid 70, sort du son : oui",
                      "capture : com.spotify.client.helper pid 80, sort du son : oui",
                      "capture : bascule dans le même tap (processus de l'app changés, « com.spotify.client » → « "
                      "com.spotify.client ») en 0.0 ms, sans second tap ; processus relus sur le tap : les nouveaux ; "
                      "pendant le réglage : 0 cycles, 0 images perdues, 0 écartées",
                      "capture : « com.spotify.client » muette sur l'ordinateur, son écrit dans l'envoi depuis le fil "
                      "temps réel (même tap, même lecture)"}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(2, 48000));

    // The source goes from a whole app to the single process with pid 80, which is already among
    // the captured ones. The process count drops from 2 to 1.
    besoin.source = processus(80);
    reconcilie(*diffusion);
    EXPECT_EQ(nouvellesLignes().at(1), "capture : bascule dans le même tap (source changée, « com.spotify.client » → « "
                                       "processus 80 ») en 0.0 ms, sans second tap ; processus relus sur le tap : les "
                                       "nouveaux ; pendant le réglage : 0 cycles, 0 images perdues, 0 écartées");
    EXPECT_EQ(diffusion->sourceCapturee(), processus(80));
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(1, 48000));
    EXPECT_EQ(prises.size(), 1U);
    EXPECT_EQ(envoi->appels().size(), 1U);
}

// 1,100 short clients of processes named like the player, 29 ms apart, while the player and the 32 processes
// kept between their connections are captured: each one changes the capture's processes as it comes and as
// it goes. An account of such a change lists every process: at most one is written every 10 s, whole, and
// each change left out is counted, the last ones when the burst's interval ends.
TEST_F(Diffusion, lesChangementsDeProcessusDUneFouleDeClientsCourtsSontDitsUneFoisParIntervalle) {
    // The first change, to 33 processes, gets its full account: 33 process lines, the switch, and
    // the line about the muted source, so size() + 2. It also opens the 10 s interval in which the
    // burst begins.
    auto diffusion = captureActive();
    std::vector<Auralin::ProcessusAudio> gardes{client(7, "com.spotify.client")};
    for (std::uint32_t objet = 100; objet < 132; ++objet)
        gardes.push_back(client(objet, "com.spotify.client", false));
    veut(gardes);
    reconcilie(*diffusion);
    const auto premierCompte = nouvellesLignes();
    ASSERT_EQ(premierCompte.size(), gardes.size() + 2);
    EXPECT_EQ(premierCompte.front(), "capture : com.spotify.client pid 70, sort du son : oui");

    constexpr int clientsCourts = 1100;
    // Each round makes two changes, one when the short client comes and one when it goes, so 2200
    // in all over 1100 x 29 ms = 31.9 s.
    for (std::uint32_t court = 0; court < clientsCourts; ++court) {
        auto avecLui = gardes;
        avecLui.push_back(client(1000 + court, "com.spotify.client"));
        veut(avecLui);
        reconcilie(*diffusion);
        veut(gardes);
        reconcilie(*diffusion);
        temps.avance(29ms);
    }
    // Lets the last interval run out, so the changes still held back are counted before the lines
    // are read.
    temps.avance(10s);
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(static_cast<std::int64_t>(gardes.size()), 48000));

    const auto ecrites = nouvellesLignes();
    // Around three accounts of some 35 lines are expected, plus the counts. An account for each of
    // the 2200 changes would take more than 70000 lines.
    EXPECT_LT(ecrites.size(), 200u) << "le journal se remplit";
    const std::string bascule = "capture : bascule dans le même tap";
    const std::string omises = " précédente(s) non journalisée(s)";
    long comptes = 0;
    long comptees = 0;
    for (std::size_t i = 0; i < ecrites.size(); ++i) {
        if (ecrites[i].starts_with(bascule)) ++comptes;
        if (const auto fin = ecrites[i].find(omises); fin != std::string::npos) {
            // The number stands just before the text that was found, after a space or an opening
            // parenthesis. In ": 12 précédente(s)", the search backwards stops at the space before
            // 12, and the part from there to `fin` is "12".
            const auto debut = ecrites[i].find_last_of("( ", fin - 1) + 1;
            comptees += std::stol(ecrites[i].substr(debut, fin - debut));
        }
    }
    // The burst lasts 31.9 s with one account per 10 s, so at least three fall within it. Together
    // with the counts they must give 2200: each change is either written or counted, and none is
    // counted twice.
    EXPECT_GE(comptes, 3);
    EXPECT_EQ(comptes + comptees, 2 * clientsCourts) << "des changements ni dits ni comptés";
    ASSERT_FALSE(ecrites.empty());
    EXPECT_TRUE(ecrites.back().starts_with("capture : changements des processus captés : ")) << ecrites.back();
    // Each account is whole: its processes, then its change.
    for (std::size_t i = 0; i < ecrites.size(); ++i)
        if (ecrites[i].starts_with(bascule)) {
            // Keeps i - gardes.size() from wrapping below zero. An account made while a short
            // client is present has one more process line, which this check does not look at.
            ASSERT_GE(i, gardes.size());
            for (std::size_t k = i - gardes.size(); k < i; ++k)
                EXPECT_TRUE(ecrites[k].starts_with("capture : com.spotify.client pid ")) << ecrites[k];
        }
}

TEST_F(Diffusion, unTapRelinexactBasculeADeuxTapsQuiRedemarreLEnvoiAuNouveauFormat) {
    // The tap accepts the two processes but reads back 7 alone: 1 read, 2 asked for, 1 in common.
    // The coordinator goes by what it reads back and turns to a second tap.
    reglages.tenus = {7}; // what the first capture reads back after a retarget
    auto diffusion = captureActive();
    reglages = {};
    // The second tap has another rate and gives no cycle. The sender therefore has to restart at
    // 44100 Hz, and the wait for the first cycle runs to its end.
    reglages.frequence = 44100;
    reglages.cyclesAuLancement = 0;
    veut({client(7, "com.spotify.client"), client(8, "com.spotify.client.helper")});
    diffusion->demandeReconciliation();
    // The wait for the first cycle begins after the launch, so the clock is moved once the new tap
    // has been started.
    jusqua([&] { return prises.size() == 2 && prises[1]->saisie(); });
    temps.avance(1s); // the new capture is given 1 s for its first cycle
    jusqua([&] { return diffusion->file().estFinie(); });
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : com.spotify.client pid 70, sort du son : oui",
                      "capture : com.spotify.client.helper pid 80, sort du son : oui",
                      "capture : changement des processus accepté, mais le tap relu ne porte pas les processus "
                      "demandés (1 relu(s), 2 demandé(s), 1 en commun) ; bascule à deux taps",
                      "capture : création du tap (le serveur de son peut tarder à répondre)",
                      "capture : tap prêt en 0.00 s, 44100 Hz, 2 canaux, 32 bits, entrelacé",
                      // The first capture's recording gave its launch cycle, then nothing for that second.
                      "capture de « com.spotify.client » arrêtée (bascule, processus de l'app changés), son rendu à "
                      "l'ordinateur : 1 appels, 10 images écrites, 24000 perdues, dont 24000 de silence dans les "
                      "pièces faute d'enregistrement (1 arrêt(s), 1.00 s sans enregistrement), plus long appel à "
                      "ecrit 0.0 µs, niveau crête -6.0 dBFS, dont 24000 perdues avant l'arrêt",
                      "capture : bascule à deux taps : nouveau tap lancé en 0.00 s et PAS ENCORE LU 1 s après son "
                      "lancement (aucune cible ne sort de son, ou l'app a pu ressortir sur l'ordinateur) ; ancien "
                      "arrêté en 0.0 ms ; écriture de la nouvelle ouverte 0 µs après la fin de l'ancienne (envoi "
                      "redémarré au nouveau format entre les deux)",
                      "capture : « com.spotify.client » muette sur l'ordinateur, son écrit dans l'envoi depuis le fil "
                      "temps réel (lecture lancée en 0.00 s)"}));
    // The switch is kept even without a first cycle, since the app may simply be silent. The old
    // tap lost 24000 frames: 1 s without recording, less the first 0.5 s, at 48000 Hz.
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(2, 44100));
    // A second start with the new format and no stop in between, so the sender changes format
    // without a separate stop call.
    EXPECT_EQ(envoi->appels(), (std::vector<Appel>{Appel::demarre(FormatEntree::stereo48k),
                                                   Appel::demarre(FormatEntree::stereo44k)}));
    EXPECT_TRUE(prises[0]->detruite());
    EXPECT_FALSE(prises[1]->detruite());
}

// The new tap's wait for its first cycle is bounded by its second alone: a job cancelled meanwhile still
// learns that the cycle came, and the switch says so.
TEST_F(Diffusion, uneBasculeAnnuleePendantLAttenteDuPremierCycleLeVoitQuandMemeArriver) {
    // Same way into the two-tap switch as above, but both taps run at 48000 Hz, so the sender is
    // not restarted.
    reglages.tenus = {7};
    auto diffusion = captureActive();
    reglages = {};
    reglages.cyclesAuLancement = 0;
    veut({client(7, "com.spotify.client"), client(8, "com.spotify.client.helper")});
    diffusion->demandeReconciliation();
    // Launched, then waiting: the only timer pending is the wait's.
    jusqua([&] { return prises.size() == 2 && prises[1]->saisie(); });
    // executePrets gives the time of the next timer, and Instant::max() when there is none. A
    // finite value therefore shows that the wait has begun; cancelling before that would test
    // something else.
    jusqua([&] { return temps.executePrets() != Auralin::Instant::max(); });
    diffusion->file().annule();
    temps.avance(500ms);
    // The cancelled job is still waiting halfway through its second: giving up here would report
    // the new tap as not read.
    EXPECT_FALSE(diffusion->file().estFinie());
    // The cycle comes at 500 ms and is noticed when the wait next looks, at 502 ms, which is the
    // delay in the expected line.
    prises[1]->cycle();
    temps.avance(2ms);
    jusqua([&] { return diffusion->file().estFinie(); });
    const auto lues = nouvellesLignes();
    const auto bascule = std::find_if(lues.begin(), lues.end(), [](const std::string& ligne) {
        return ligne.starts_with("capture : bascule à deux taps");
    });
    // Must come before the iterator is read: without a matching line, `bascule` is the end of the
    // vector.
    ASSERT_NE(bascule, lues.end());
    EXPECT_EQ(*bascule,
              "capture : bascule à deux taps : nouveau tap lancé en 0.00 s et lu (premier cycle 502.0 ms après) "
              "avant l'arrêt de l'ancien ; ancien arrêté en 0.0 ms ; écriture de la nouvelle ouverte 0 µs après "
              "la fin de l'ancienne");
    EXPECT_EQ(diffusion->capture(), EtatCapture::active(2, 48000));
}

// The tap is created correctly and it is the sender that says no. The failure is recorded as the
// sender's, the tap is destroyed, and the sender does not count as started.
TEST_F(Diffusion, lEnvoiQuiRefuseLeFormatFaitEchouerLaCapture) {
    reglages.frequence = 44100;
    envoi->repond(Operation::demarre, AuralinAirPlay::ErreurAirPlay::annulee());
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    reconcilie(*diffusion);
    const auto lues = nouvellesLignes();
    ASSERT_GE(lues.size(), 2U);
    EXPECT_EQ(Lignes(lues.end() - 2, lues.end()),
              (Lignes{"capture : l'envoi refuse le format 44100 Hz, " +
                          AuralinAirPlay::ErreurAirPlay::annulee().description(),
                      "capture : échec, l'envoi refuse ce format (interne)"}));
    EXPECT_EQ(diffusion->capture(), EtatCapture::echec(EchecCapture::envoi(Auralin::ErreurPiece(Auralin::ErreurPiece::Cas::interne))));
    EXPECT_FALSE(diffusion->envoiDemarre());
    EXPECT_TRUE(prises[0]->detruite());
    // The need has not changed, so another attempt would meet the same refusal.
    reconcilie(*diffusion); // the same processes are not tried again
    EXPECT_EQ(prises.size(), 1U);
}

TEST_F(Diffusion, laDemandeDAutorisationRepondSansPasserParLAttenteEtLaChaineLAttend) {
    auto diffusion = cree();
    auto demande = tache([&] { return diffusion->demandeAutorisation(); });
    jusqua([&] { return demande.estFinie(); });
    // Moves past the 0.5 s after which a request is shown as waiting, so a timer left over from
    // the quick answer would show up in the state or in the log.
    temps.avance(1s);
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"autorisation de capture : demandée au système (rien n'est demandé à l'utilisateur sur Linux)",
                      "autorisation de capture : le système a répondu sans erreur en 0.00 s ; pas un accord : seule "
                      "une capture qui reçoit du son l'établira"}));
    // An answer without error is not a grant: the state is inconnue until a capture receives
    // sound.
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::inconnue);

    // A probe that takes its time: shown as waiting from 0.5 s, and no capture is made beside it.
    std::promise<std::int32_t> reponse;
    auto attendue = reponse.get_future().share();
    // Atomic because the probe runs on another thread, where it blocks on the future while this
    // thread goes on driving the executor.
    std::atomic<bool> sondee{false};
    sonde = [&] {
        sondee = true;
        return attendue.get();
    };
    demande = tache([&] { return diffusion->demandeAutorisation(); });
    jusqua([&] { return sondee.load(); });
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    // A second request beside the first ends at once and does not wait for the probe. The capture,
    // on the other hand, stays queued until the probe has answered, which is why no capture exists
    // at 0.6 s.
    auto seconde = tache([&] { return diffusion->demandeAutorisation(); });
    temps.avance(600ms);
    EXPECT_TRUE(seconde.estFinie());
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::enAttente);
    EXPECT_TRUE(prises.empty());
    // A non-zero status is logged as a refusal, yet the queued capture is still attempted. Its
    // first cycle proves that sound arrives, and this takes the state to accordee.
    reponse.set_value(5);
    jusqua([&] { return diffusion->capture().cas() == EtatCapture::Cas::active && accords == 1; });
    const auto lues = nouvellesLignes();
    EXPECT_EQ(lues.at(1), "autorisation de capture : refusée (statut 5, réponse en 0.60 s)");
    EXPECT_EQ(lues.at(2), "capture : com.spotify.client pid 70, sort du son : oui");
    EXPECT_EQ(diffusion->autorisationCapture(), AutorisationCapture::accordee);
}

// Cancelling the caller ends its wait and not the stop: the stop stays in the queue and runs as
// soon as the creation returns.
TEST_F(Diffusion, unArretDontLAppelantEstAnnuleCesseDAttendreEtLArretSeFaitQuandMeme) {
    retenirCreation = true;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    auto arret = tache([&] { return diffusion->arreteTout(15s, "tout arrêter"); });
    temps.avance(1s);
    arret.annule();
    jusqua([&] { return arret.estFinie(); });
    // The caller was freed at 1 s, without using up its 15 s.
    EXPECT_EQ(temps.ecoule(), 1s);
    nouvellesLignes();

    // The tap arrives while a stop is queued, so it is dropped before the sender is started, and
    // the three steps follow. The creation is not reported as abandoned, since it answered within
    // the stop's limit.
    prises[0]->libere();
    jusqua([&] { return diffusion->file().estFinie(); });
    EXPECT_EQ(nouvellesLignes(),
              (Lignes{"capture : tap prêt en 1.00 s, 48000 Hz, 2 canaux, 32 bits, entrelacé",
                      "capture : abandonnée, « tout arrêter » en cours",
                      "arrêt 1/3 (tout arrêter) : envoi pas démarré, rien à taire",
                      "arrêt 2/3 : envoi arrêté en 0.00 s, enceintes éteintes et libérées, volumes remis",
                      "arrêt 3/3 : aucune capture (arrêt complet en 0.00 s)"}));
    EXPECT_TRUE(prises[0]->detruite());
    EXPECT_EQ(diffusion->capture(), EtatCapture::aucune());
}

// Unlike the ordinary stop, a cancelled quit does not leave the work for later: it gives up the
// wait and stops at once, abandoning the creation that is still blocked.
TEST_F(Diffusion, quitterDontLAppelantEstAnnuleCesseDAttendreEtArreteToutDeSuite) {
    retenirCreation = true;
    auto diffusion = cree();
    veut({client(7, "com.spotify.client")});
    diffusion->demandeReconciliation();
    jusqua([&] { return !prises.empty() && prises[0]->creationEnCours(); });
    nouvellesLignes();
    auto quitte = tache([&] { return diffusion->arretePourQuitter(15s); });
    temps.avance(1s);
    quitte.annule();
    jusqua([&] { return quitte.estFinie() && diffusion->file().estFinie(); });
    EXPECT_EQ(temps.ecoule(), 1s);
    const auto lues = nouvellesLignes();
    // Counted rather than merely looked for: the cancelled wait and the stop that follows must not
    // each abandon the creation or run the stop twice.
    EXPECT_EQ(std::count(lues.begin(), lues.end(), "capture : création du tap abandonnée (fermeture de l'app) ; le "
                                                   "tap sera détruit quand le serveur de son rendra la main"),
              1);
    EXPECT_EQ(std::count(lues.begin(), lues.end(), "arrêt 3/3 : aucune capture (arrêt complet en 0.00 s)"), 1);
    prises[0]->libere();
    jusqua([&] { return prises[0]->detruite(); });
}

// Dropping the coordinator without any stop must still release its capture, so that the app is
// heard on the computer again, and do it on another thread, as an ordered stop does.
TEST_F(Diffusion, unCoordinateurDetruitArreteSaCaptureHorsDeLExecuteurPrincipal) {
    auto diffusion = captureActive();
    diffusion.reset();
    jusqua([&] { return prises[0]->detruite(); });
    EXPECT_NE(prises[0]->filDestruction(), std::this_thread::get_id());
}

} // namespace
