// The audio-process watch against real sound servers: a publication when an app comes, pauses, plays and
// leaves, none for a move (PipeWire shows a moved stream without a sink and corked for a moment), and none
// after the stop.

#include "app/CaptureApp/LectureProcessus.hpp"
#include "app/CaptureApp/SurveillanceProcessus.hpp"

#include "tests/commun/MixeurPulse.hpp"
#include "tests/commun/PairSon.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace Auralin;
using namespace AuralinTests;

namespace {

// The watch's callback adds lists on the thread that runs contexte_, while the test's own thread
// reads them, hence garde_ around listes_. Each test keeps its watch as a local, so it is gone
// before TearDown ends that thread.
class SurveillanceSurServeur : public testing::TestWithParam<ServeurSon> {
protected:
    void SetUp() override {
        serveur_ = std::make_unique<PairSon>(GetParam());
        fichier_ = serveur_->dossier() + "/signal.wav";
        ecrisSignal(fichier_, serveur_->frequence(), 30);
        // The work guard already exists here, so run() keeps waiting even though nothing has been
        // posted yet.
        fil_ = std::thread([this] { contexte_.run(); });
    }
    void TearDown() override {
        // The guard goes first: while it holds the context, run() does not return and the join
        // would wait forever.
        travail_.reset();
        fil_.join();
    }

    // The processes the app `nom` shows in the latest list.
    std::vector<ProcessusAudio> siens(const std::vector<ProcessusAudio>& liste, const std::string& bundle) {
        // The comparison is exact, and lists carry the bundle in lower case: an app started as
        // "com.spotify.Client" is looked for as "com.spotify.client".
        std::vector<ProcessusAudio> trouves;
        for (const auto& processus : liste)
            if (processus.bundle == bundle) trouves.push_back(processus);
        return trouves;
    }

    std::vector<std::vector<ProcessusAudio>> listes() {
        std::lock_guard verrou(garde_);
        // A copy, so that callers can go through it while the watch's thread adds more.
        return listes_;
    }
    void note(std::vector<ProcessusAudio> liste) {
        std::lock_guard verrou(garde_);
        listes_.push_back(std::move(liste));
    }
    // Only the newest list counts, and the condition runs on a copy with the lock released. It
    // says nothing of the lists passed on the way, which a test must go through itself.
    bool derniereListe(const std::function<bool(const std::vector<ProcessusAudio>&)>& condition) {
        return attendsQue([&] {
            const auto toutes = listes();
            return !toutes.empty() && condition(toutes.back());
        });
    }

    std::unique_ptr<PairSon> serveur_;
    std::string fichier_;
    asio::io_context contexte_;
    // Declared after contexte_, which it refers to from its construction on.
    asio::executor_work_guard<asio::io_context::executor_type> travail_{contexte_.get_executor()};
    std::thread fil_;
    std::mutex garde_;
    std::vector<std::vector<ProcessusAudio>> listes_;
};

TEST_P(SurveillanceSurServeur, PublieLesArriveesPausesEtDepartsSansRemousAuxDeplacements) {
    SurveillanceProcessus surveillance(contexte_.get_executor(), [this](auto liste) {
        // The lists must arrive on the executor given to the watch, not on a thread of the sound
        // server's client.
        EXPECT_TRUE(contexte_.get_executor().running_in_this_thread());
        note(std::move(liste));
    });
    surveillance.demarre();
    // Starting a running watch again must change nothing: a list published twice in a row would
    // fail the comparison of neighbours below.
    surveillance.demarre();
    // No app plays yet: the start alone must bring a first list.
    ASSERT_TRUE(attendsQue([&] { return !listes().empty(); }));

    auto app = std::make_unique<AppMusique>(fichier_, "spotify", "com.spotify.Client");
    const auto client = serveur_->clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    ASSERT_TRUE(derniereListe([&](const auto& liste) {
        const auto spotify = siens(liste, "com.spotify.client");
        return spotify.size() == 1 && spotify.front().objet == *client && spotify.front().sortEnCours &&
               spotify.front().pid > 0;
    }));

    const auto flux = serveur_->fluxDuClient(*client).front().index;
    // Taken before the move, so that the loop below judges every list published from then on.
    const auto avantDeplacement = listes().size();
    ASSERT_TRUE(deplaceCommeUnMixeur(*serveur_, *client, flux, "other"));
    // An absence cannot be awaited: this leaves a wrongly published pause the time to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto i = avantDeplacement; i < listes().size(); ++i)
        for (const auto& processus : siens(listes()[i], "com.spotify.client"))
            EXPECT_TRUE(processus.sortEnCours) << "un déplacement lu comme une pause";

    app.reset();
    ASSERT_TRUE(derniereListe([&](const auto& liste) { return siens(liste, "com.spotify.client").empty(); }));

    // Each list differs from the one before it.
    const auto toutes = listes();
    for (std::size_t i = 1; i < toutes.size(); ++i) EXPECT_NE(toutes[i], toutes[i - 1]);

    // The stop is a coroutine run on the context's thread, and get() blocks this one until it has
    // finished. Called from the context's own thread, it would wait for itself.
    auto arret = asio::co_spawn(contexte_.get_executor(), surveillance.arrete(), asio::use_future);
    arret.get();
    const auto apresArret = listes().size();
    // An app that arrives is a change a running watch would publish, so an unchanged count shows
    // that the stop holds.
    auto autre = std::make_unique<AppMusique>(fichier_, "spotify", "com.spotify.Client");
    ASSERT_TRUE(serveur_->clientQuiJoue("spotify"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(listes().size(), apresArret);

    // A new start publishes again, even an unchanged list.
    surveillance.demarre();
    ASSERT_TRUE(attendsQue([&] { return listes().size() > apresArret; }));
    auto fin = asio::co_spawn(contexte_.get_executor(), surveillance.arrete(), asio::use_future);
    fin.get();
}

// mpv pauses by corking its stream, as players do.
TEST_P(SurveillanceSurServeur, PublieLaPauseEtLaLecture) {
    SurveillanceProcessus surveillance(contexte_.get_executor(), [this](auto liste) { note(std::move(liste)); });
    surveillance.demarre();
    const auto prise = serveur_->dossier() + "/mpv.sock";
    // The file lasts 30 s: looping it keeps its end from being taken for a pause or a departure.
    Processus mpv({"mpv", "--no-config", "--no-video", "--ao=pulse", "--no-terminal", "--loop-file=inf",
                   "--input-ipc-server=" + prise, fichier_});
    // A paused player must stay listed, once, with sortEnCours false; one missing from the list
    // fails both states.
    const auto enLecture = [&](bool joue) {
        return derniereListe([&](const auto& liste) {
            const auto siensMpv = siens(liste, "mpv");
            return siensMpv.size() == 1 && siensMpv.front().sortEnCours == joue;
        });
    };
    ASSERT_TRUE(enLecture(true));
    // The sound may start before the control socket exists, and connecting too early would fail.
    ASSERT_TRUE(attendsQue([&] { return std::filesystem::exists(prise); }));
    const auto commande = [&](const std::string& json) {
        std::string sortie;
        // Waiting for bytes from mpv before closing keeps the connection open until the player has
        // answered on it.
        return executeShell("printf '%s\\n' '" + json + "' | /usr/bin/python3 -c \"import socket,sys; "
                            "s=socket.socket(socket.AF_UNIX); s.connect('" + prise + "'); "
                            "s.sendall(sys.stdin.buffer.read()); s.recv(4096)\"", sortie);
    };
    ASSERT_TRUE(commande(R"({"command":["set_property","pause",true]})"));
    EXPECT_TRUE(enLecture(false));
    ASSERT_TRUE(commande(R"({"command":["set_property","pause",false]})"));
    EXPECT_TRUE(enLecture(true));
    auto fin = asio::co_spawn(contexte_.get_executor(), surveillance.arrete(), asio::use_future);
    fin.get();
}

TEST(SurveillanceRedemarrage, UnServeurRedemarreEstRetrouveEtSonAbsenceDonneUneListeVide) {
    PairSon serveur(ServeurSon::pulseaudio);
    const auto fichier = serveur.dossier() + "/signal.wav";
    ecrisSignal(fichier, serveur.frequence(), 30);
    asio::io_context contexte;
    auto travail = asio::make_work_guard(contexte);
    std::thread fil([&] { contexte.run(); });
    std::mutex garde;
    std::vector<std::vector<ProcessusAudio>> listes;
    // Unlike the fixture's version, the condition runs with the lock held, so it must not take
    // garde itself.
    auto derniere = [&](const std::function<bool(const std::vector<ProcessusAudio>&)>& condition) {
        return attendsQue([&] {
            std::lock_guard verrou(garde);
            return !listes.empty() && condition(listes.back());
        });
    };
    auto joue = [](const std::vector<ProcessusAudio>& liste) {
        return std::any_of(liste.begin(), liste.end(), [](const ProcessusAudio& p) {
            return p.bundle == "com.spotify.client" && p.sortEnCours;
        });
    };
    SurveillanceProcessus surveillance(contexte.get_executor(), [&](auto liste) {
        std::lock_guard verrou(garde);
        listes.push_back(std::move(liste));
    });
    surveillance.demarre();
    auto app = std::make_unique<AppMusique>(fichier, "spotify", "com.spotify.Client");
    ASSERT_TRUE(derniere(joue));

    // The player leaves before the restart, so the one seen at the end can only be the app started
    // afterwards.
    app.reset();
    ASSERT_TRUE(serveur.redemarre());
    // While the server was away the list was empty; the new server's processes come back on their own.
    {
        std::lock_guard verrou(garde);
        EXPECT_TRUE(std::any_of(listes.begin(), listes.end(), [](const auto& liste) { return liste.empty(); }));
    }
    // The watch is not started again: it has to find the new server by itself for this app to show
    // up.
    app = std::make_unique<AppMusique>(fichier, "spotify", "com.spotify.Client");
    EXPECT_TRUE(derniere(joue));

    // The order matters: the stop needs the context's thread alive, and the join needs the work
    // guard gone.
    auto fin = asio::co_spawn(contexte.get_executor(), surveillance.arrete(), asio::use_future);
    fin.get();
    travail.reset();
    fil.join();
}

TEST_P(SurveillanceSurServeur, LectureUniqueDesProcessus) {
    auto app = std::make_unique<AppMusique>(fichier_, "spotify", "com.spotify.Client");
    const auto client = serveur_->clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    // A direct reading without any watch, made once the client is known to play, so a single call
    // must already show it.
    const auto liste = processusAudio();
    const auto spotify = siens(liste, "com.spotify.client");
    ASSERT_EQ(spotify.size(), 1u);
    EXPECT_EQ(spotify.front().objet, *client);
    EXPECT_TRUE(spotify.front().sortEnCours);
}

// The three TEST_P above run once per server, six runs in all; the restart test, a plain TEST,
// runs on PulseAudio alone.
INSTANTIATE_TEST_SUITE_P(Serveurs, SurveillanceSurServeur,
                         testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

} // namespace
