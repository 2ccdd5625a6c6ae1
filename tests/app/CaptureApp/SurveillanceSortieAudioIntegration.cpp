// The output watch against real sound servers: a change of the default sink is told, a sink of ours made the
// default is never the user's output while the app playing on it still sounds, (on PulseAudio) a tunnel to a
// second server is a network output, and a now-playing tracker made to watch sound output itself hears a
// followed app's stream through it.

#include "app/CaptureApp/SurveillanceSortieAudio.hpp"

#include "app/EnEcoute/SuiviEnEcoute.hpp"

#include "plateforme/RequetesPulse.hpp"

#include "tests/commun/PairSon.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

using namespace Auralin;
using namespace AuralinTests;

namespace {

// A watch whose owner's executor runs on a thread of its own, and what it told.
class Montage {
public:
    Montage() : travail_(asio::make_work_guard(contexte_)), fil_([this] { contexte_.run(); }) {
        surLeProprietaire([this] {
            surveillance_.surChangementSortie = [this] {
                std::lock_guard verrou(garde_);
                sorties_.push_back(surveillance_.sortieUtilisateur());
            };
            surveillance_.surChangement = [this] {
                std::lock_guard verrou(garde_);
                spotifySonne_ = surveillance_.sortDuSon(AppEnEcoute::spotify);
            };
        });
    }
    ~Montage() {
        surLeProprietaire([this] { surveillance_.arrete(); });
        travail_.reset();
        fil_.join();
    }

    void surLeProprietaire(std::function<void()> etape) {
        asio::post(contexte_, asio::use_future(std::move(etape))).get();
    }
    SurveillanceSortieAudio& surveillance() { return surveillance_; }

    bool derniere(const std::optional<SortieUtilisateur>& attendue) {
        return attendsQue([&] {
            std::lock_guard verrou(garde_);
            return !sorties_.empty() && sorties_.back() == attendue;
        });
    }
    std::size_t nombreDeSorties() {
        std::lock_guard verrou(garde_);
        return sorties_.size();
    }
    bool spotifySonne() {
        return attendsQue([&] {
            std::lock_guard verrou(garde_);
            return spotifySonne_;
        });
    }

private:
    asio::io_context contexte_;
    SurveillanceSortieAudio surveillance_{contexte_.get_executor()};
    std::mutex garde_;
    std::vector<std::optional<SortieUtilisateur>> sorties_;
    bool spotifySonne_ = false;
    asio::executor_work_guard<asio::io_context::executor_type> travail_;
    std::thread fil_;
};

class SortieSurServeur : public testing::TestWithParam<ServeurSon> {};

TEST_P(SortieSurServeur, SuitLePuitsParDefautEtJamaisLeNotre) {
    PairSon serveur(GetParam());
    const auto fichier = serveur.dossier() + "/signal.wav";
    ecrisSignal(fichier, serveur.frequence(), 30);
    Montage m;
    m.surLeProprietaire([&] { m.surveillance().demarre(); });
    EXPECT_TRUE(m.derniere(SortieUtilisateur{"speakers", false, false}));
    ASSERT_TRUE(serveur.pactl("set-default-sink other"));
    EXPECT_TRUE(m.derniere(SortieUtilisateur{"other", false, false}));

    // A sink carrying our capture tag, the app playing on it, made the default (as a desktop may do with a
    // sink that appears).
    const std::string notre = "auralin-capture-1-essai";
    ASSERT_TRUE(serveur.pactl("load-module module-null-sink sink_name=" + notre +
                              " sink_properties=" + AuralinPlateforme::proprieteEtiquette + "=1-essai"));
    ASSERT_TRUE(attendsQue([&] { return serveur.indexPuits(notre).has_value(); }));
    AppMusique app(fichier, "spotify", "com.spotify.Client", notre);
    ASSERT_TRUE(serveur.clientQuiJoue("spotify"));
    EXPECT_TRUE(m.spotifySonne());
    ASSERT_TRUE(serveur.pactl("set-default-sink " + notre));
    EXPECT_TRUE(m.derniere(std::nullopt));

    // Stopped: nothing more is told; the last output stays.
    m.surLeProprietaire([&] { m.surveillance().arrete(); });
    const auto avant = m.nombreDeSorties();
    ASSERT_TRUE(serveur.pactl("set-default-sink speakers"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m.nombreDeSorties(), avant);
    m.surLeProprietaire([&] { EXPECT_FALSE(m.surveillance().sortieUtilisateur()); });
}

// The followed app heard by a tracker watching the output itself, whether it starts playing after the
// tracker or was playing already: the watch's first reading of the server comes after the tracker has
// reckoned with no sound, so what it finds is told like any change.
TEST_P(SortieSurServeur, UnSuiviQuiSurveilleLaSortieEntendLAppSuivie) {
    PairSon serveur(GetParam());
    const auto fichier = serveur.dossier() + "/signal.wav";
    ecrisSignal(fichier, serveur.frequence(), 30);
    for (const bool dejaLa : {false, true}) {
        SCOPED_TRACE(dejaLa ? "l'app joue avant le suivi" : "l'app joue après le suivi");
        std::optional<AppMusique> app;
        const auto lanceApp = [&] {
            app.emplace(fichier, "spotify", "com.spotify.Client");
            return serveur.clientQuiJoue("spotify");
        };
        if (dejaLa) {
            ASSERT_TRUE(lanceApp());
        }
        asio::io_context contexte;
        auto travail = asio::make_work_guard(contexte);
        std::thread fil([&] { contexte.run(); });
        const auto surLeSuivi = [&](std::function<void()> etape) {
            asio::post(contexte, asio::use_future(std::move(etape))).get();
        };

        std::shared_ptr<SuiviEnEcoute> suivi;
        std::mutex garde;
        std::vector<std::string> lignes;
        surLeSuivi([&] {
            ServicesEnEcoute services;
            services.surveilleSortie = [executeur = contexte.get_executor()] {
                return SurveillanceSortieAudio::pourLeSuivi(executeur);
            };
            suivi = SuiviEnEcoute::cree(contexte.get_executor(), std::move(services),
                                        ChoixSourceEnEcoute::automatique(), /*surveilleSortieAudio=*/true);
            suivi->surEvenement = [&](const std::string& ligne) {
                std::lock_guard verrou(garde);
                lignes.push_back(ligne);
            };
        });
        const auto spotifySonne = [&] {
            bool sonne = false;
            surLeSuivi([&] { sonne = suivi->diagnostic().front().sortDuSon; });
            return sonne;
        };
        const auto ecrite = [&](const std::string& debut) {
            return attendsQue([&] {
                std::lock_guard verrou(garde);
                return std::any_of(lignes.begin(), lignes.end(),
                                   [&](const std::string& ligne) { return ligne.starts_with(debut); });
            });
        };
        if (!dejaLa) {
            EXPECT_FALSE(spotifySonne());
            EXPECT_TRUE(lanceApp());
        }
        EXPECT_TRUE(ecrite("sortie audio : spotify (")) << testing::PrintToString(lignes);
        EXPECT_TRUE(attendsQue(spotifySonne));
        app.reset();
        EXPECT_TRUE(ecrite("sortie audio : aucune app suivie (")) << testing::PrintToString(lignes);
        EXPECT_FALSE(spotifySonne());

        surLeSuivi([&] { suivi.reset(); });
        travail.reset();
        fil.join();
    }
}

INSTANTIATE_TEST_SUITE_P(Serveurs, SortieSurServeur,
                         testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });

TEST(SortieSurPulseAudio, UnTunnelVersUnAutreServeurEstUneSortieReseau) {
    // The remote server first: the one made last is the process's own.
    PairSon distant(ServeurSon::pulseaudio);
    PairSon serveur(ServeurSon::pulseaudio);
    Montage m;
    m.surLeProprietaire([&] { m.surveillance().demarre(); });
    EXPECT_TRUE(m.derniere(SortieUtilisateur{"speakers", false, false}));
    ASSERT_TRUE(serveur.pactl("load-module module-tunnel-sink-new sink_name=salon server=unix:" +
                              distant.dossier() + "/run/pulse/native"));
    ASSERT_TRUE(attendsQue([&] { return serveur.indexPuits("salon").has_value(); }));
    ASSERT_TRUE(serveur.pactl("set-default-sink salon"));
    EXPECT_TRUE(m.derniere(SortieUtilisateur{"salon", true, false}));
}

} // namespace
