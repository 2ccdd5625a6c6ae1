// A program whose main thread is held for good, as one whose first panel waited forever for an X server's
// answer, while it captures an app: SIGTERM still ends it. Its guard gives the app back to the computer (the
// app heard on the speakers again, our sink and its restore map gone), says so on standard error and in the
// application log, and the process exits with status 1. On PulseAudio and on PipeWire. The guard's 5 s is the
// subject of its own test, on virtual time; here the delay is 200 ms, which a thread held for good cannot race.

#include "tests/commun/PairSon.hpp"
#include "tests/commun/Processus.hpp"

#include <gmock/gmock.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using namespace AuralinTests;
using testing::HasSubstr;

namespace {

class SecoursArret : public testing::TestWithParam<ServeurSon> {};

bool silencieux(const std::vector<std::int16_t>& echantillons) {
    return std::all_of(echantillons.begin(), echantillons.end(), [](std::int16_t x) { return x == 0; });
}

std::string contenu(const std::filesystem::path& fichier) {
    std::ifstream entree(fichier);
    return std::string(std::istreambuf_iterator<char>(entree), {});
}

} // namespace

TEST_P(SecoursArret, unFilPrincipalRetenuNEmpechePasSigtermDeRendreLeSonEtDeFinir) {
    PairSon serveur(GetParam());
    const auto fichier = serveur.dossier() + "/signal.wav";
    ecrisSignal(fichier, serveur.frequence(), 60);
    AppMusique app(fichier, "spotify", "com.exemple.spotify");
    const auto client = serveur.clientQuiJoue("spotify");
    ASSERT_TRUE(client);
    const std::filesystem::path journaux = serveur.dossier() + "/journaux";
    Processus programme({AURALIN_ARRET_RETENU, "retenu", journaux.string(), std::to_string(*client), "200"});
    ASSERT_EQ(programme.ligne(), "pret");
    ASSERT_TRUE(attendsQue([&] {
        return serveur.puitsDuClient(*client).value_or("").starts_with("auralin-capture");
    }));
    ASSERT_TRUE(silencieux(serveur.ecouteMoniteur("speakers")));

    ::kill(programme.pid(), SIGTERM);
    ASSERT_EQ(programme.attendsFin(30s), 1);
    EXPECT_EQ(serveur.puitsDuClient(*client), "speakers");
    EXPECT_FALSE(silencieux(serveur.ecouteMoniteur("speakers"))) << "l'app ne s'entend pas sur l'ordinateur";
    EXPECT_TRUE(serveur.puitsDeCapture().empty());
    EXPECT_TRUE(std::filesystem::is_empty(serveur.dossier() + "/etat/auralin"));

    const std::string raison = "signal SIGTERM : le fil principal ne répond plus depuis ";
    const std::string rendu =
        "capture : captures en cours rendues, 1 sortie(s) de capture retirée(s), 1 flux rendu(s) à leur sortie\n";
    const auto terminal = contenu(journaux / "sdk.log");
    EXPECT_THAT(terminal, HasSubstr(raison));
    EXPECT_THAT(terminal, HasSubstr(rendu));
    const auto journal = contenu(journaux / "auralin.log");
    EXPECT_THAT(journal, HasSubstr(raison));
    EXPECT_THAT(journal, HasSubstr(rendu));
}

INSTANTIATE_TEST_SUITE_P(Serveurs, SecoursArret, testing::Values(ServeurSon::pulseaudio, ServeurSon::pipewire),
                         [](const auto& info) { return nomServeur(info.param); });
