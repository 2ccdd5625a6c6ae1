// The central state against real peers, in real time: a headless PulseAudio where paplay stands for the
// followed app "Musique" (it declares itself as Rhythmbox), mpv with mpv-mpris as that app's player on a
// private session bus, and shairport-sync announced by avahi-daemon in a network namespace of the test's own.
//
// The settings of an earlier run ask for the last rooms to come back: the room of shairport-sync and one whose
// speaker is nowhere. While mpv says it is paused nothing comes back; the state's "play" command starts mpv,
// and the seen room comes back on while the unseen one waits for its speaker. paplay's tone shows in the
// capture level; when paplay goes on sending only zeros, the rooms are released after the delay of the state's
// setting. "Next" and "pause" then reach mpv, read back over MPRIS by playerctl. No duration is asserted:
// each wait only has a generous bound.

#include "app/Etat/Etat.hpp"
#include "app/Etat/MagasinReglages.hpp"

#include "airplay/Groupe/EnvoiAirPlay.hpp"
#include "app/CaptureApp/SurveillanceSortieAudio.hpp"
#include "app/EnEcoute/ServicesEnEcoute.hpp"
#include "app/EnEcoute/TableIdentites.hpp"
#include "fondation/Sommeil.hpp"
#include "plateforme/BusSession.hpp"
#include "tests/app/Etat/BoutEnBout/AttenteBoutEnBout.hpp"
#include "tests/app/Etat/BoutEnBout/CuisineShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairMpris.hpp"
#include "tests/commun/PairSon.hpp"
#include "tests/commun/Processus.hpp"
#include "tests/commun/VariableEnvironnement.hpp"

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

// The followed app: paplay playing raw PCM that the test feeds it, a 440 Hz tone until `taisToi()`, zeros
// after, its stream staying open throughout, as a player whose track has gone quiet.
class AppAuTon {
public:
    AppAuTon()
        : paplay_({"env", "PULSE_PROP=application.process.binary=rhythmbox application.id=org.gnome.Rhythmbox3",
                   "paplay", "--client-name=rhythmbox", "--raw", "--format=s16le", "--channels=2", "--rate=44100"}),
          ecrivain_([this] { ecris(); }) {}
    ~AppAuTon() {
        fin_ = true;
        // Joined before paplay goes, so that the writer never writes to a closed pipe.
        ecrivain_.join();
        paplay_.arrete();
    }
    AppAuTon(const AppAuTon&) = delete;
    AppAuTon& operator=(const AppAuTon&) = delete;

    void taisToi() { silence_ = true; }

private:
    void ecris() {
        // paplay gone: the write fails with EPIPE instead of the signal ending the test.
        sigset_t tube;
        sigemptyset(&tube);
        sigaddset(&tube, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &tube, nullptr);
        constexpr int frequence = 44100;
        // 100 ms: paplay reads as fast as the sink plays, so the switch to zeros is heard within that.
        std::vector<std::int16_t> ton(2 * frequence / 10);
        for (std::size_t i = 0; i < ton.size() / 2; ++i)
            ton[2 * i] = ton[2 * i + 1] = static_cast<std::int16_t>(
                8000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / frequence));
        const std::vector<std::int16_t> zeros(ton.size());
        try {
            while (!fin_) {
                const auto& bloc = silence_ ? zeros : ton;
                paplay_.ecrisOctets(bloc.data(), bloc.size() * sizeof(std::int16_t));
            }
        } catch (const std::exception&) {
            // paplay ended: nothing more to feed.
        }
    }

    Processus paplay_;
    std::atomic<bool> silence_{false};
    std::atomic<bool> fin_{false};
    std::thread ecrivain_;
};

// What playerctl reads of mpv over MPRIS ("Playing", "Paused", a title…), without its line feed.
std::string playerctl(const std::string& arguments) {
    std::string sortie;
    executeShell("playerctl --player=mpv " + arguments + " 2>/dev/null", sortie);
    while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == '\r')) sortie.pop_back();
    return sortie;
}

std::optional<Auralin::Etat::LigneReprise> ligneReprise(const Auralin::Etat& etat, const std::string& nom) {
    for (const auto& ligne : etat.etatReprise())
        if (ligne.nom == nom) return ligne;
    return std::nullopt;
}

std::optional<double> niveau(const Auralin::Etat& etat) {
    const auto compteurs = etat.compteursCapture();
    if (!compteurs) return std::nullopt;
    return compteurs->niveauDBFS;
}

// The settings an earlier run left: both rooms were on, the user wants them back at launch, and chose "Musique"
// as the source.
void ecrisReglages(const std::filesystem::path& fichier, const std::string& idCuisine, const std::string& idSalon) {
    const nlohmann::json pieces{{idCuisine, {{"nom", "Cuisine"}, {"allumee", true}}},
                                {idSalon, {{"nom", "Salon"}, {"allumee", true}}}};
    const nlohmann::json reglages{{"reprendDernieresPieces", true},
                                  {"source", "com.apple.Music"},
                                  {"piecesRetenues", pieces.dump()}};
    std::filesystem::create_directories(fichier.parent_path());
    std::ofstream(fichier) << reglages.dump();
}

TEST(EtatReel, RepriseQuandMpvJoueLiberationApresLeSilenceEtCommandesDeLecture) {
    CuisineShairport recepteur;
    ASSERT_TRUE(recepteur.vue()) << "shairport-sync's AirPlay 1 service not seen";
    const auto idShairport = recepteur.id();
    PairSon son(ServeurSon::pulseaudio);
    // mpv is paused before the state starts: it never says it plays before the test's "play".
    PairMpris mpris;
    ASSERT_TRUE(mpris.demarreMpv());
    ASSERT_EQ(std::system("playerctl --player=mpv pause"), 0);
    ASSERT_TRUE(attendsQue([] { return playerctl("status") == "Paused"; }));
    AppAuTon app;
    const auto client = son.clientQuiJoue("rhythmbox");
    ASSERT_TRUE(client) << "paplay ne joue pas";

    const std::string idSalon = "02:00:00:00:5A:10";
    // The login item of the run lands here, never in the machine's own autostart folder.
    const auto reglages = std::filesystem::path(son.dossier()) / "reglages";
    VariableEnvironnement configuration("XDG_CONFIG_HOME", reglages.string());
    const auto fichier = reglages / "auralin" / "preferences.json";
    ecrisReglages(fichier, idShairport, idSalon);

    std::vector<std::string> lignes;
    auto journal = [&](const std::string& ligne) { lignes.push_back(ligne); };
    asio::io_context io;
    asio::thread_pool bloquant(1);
    execute(io, [&]() -> asio::awaitable<void> {
        const AuralinAirPlay::IdentifiantEnceinte cuisine(idShairport);
        auto envoi = std::make_shared<AuralinAirPlay::EnvoiAirPlay>(io.get_executor());
        Auralin::PlateformeEtat plateforme;
        // mpv stands for the players of "Musique"; no other player is looked for.
        plateforme.enEcoute = [&](asio::any_io_executor principal) {
            auto table = Auralin::TableIdentites::standard();
            table.de(Auralin::AppEnEcoute::spotify).suffixesMpris = {"auralinabsent"};
            table.de(Auralin::AppEnEcoute::musique).suffixesMpris = {"mpv"};
            return Auralin::ServicesEnEcoute::reels(
                AuralinPlateforme::BusSession::ouvre(), principal, bloquant.get_executor(), table,
                [principal] { return Auralin::SurveillanceSortieAudio::pourLeSuivi(principal); });
        };
        auto preferences = Auralin::Preferences::cree(io.get_executor(),
                                                      Auralin::MagasinReglages::fichier(fichier, journal), journal);
        auto etat = Auralin::Etat::cree(io.get_executor(), envoi, preferences, {}, journal, std::move(plateforme));
        etat->lance();
        const auto musique = Auralin::SourceCapture::app(Auralin::AppSuivie::musique);

        // mpv says it is paused: the room is seen, the app's stream is open, and still nothing comes back.
        const bool vueEnPause = co_await attends([&] {
            return dans(*etat, cuisine, Auralin::EtatPiece::Cas::eteinte) && etat->source() == musique &&
                   etat->lectureDite(musique) == Auralin::LectureDite::pause && etat->sortDuSon(musique);
        });
        EXPECT_TRUE(vueEnPause) << "la pièce, la source ou la pause de mpv ne sont pas vues";
        co_await Auralin::dors(2s);
        EXPECT_FALSE(etat->lectureEnCours());
        EXPECT_EQ(ligneReprise(*etat, "Cuisine"), (Auralin::Etat::LigneReprise{"Cuisine", false, 0}));
        EXPECT_EQ(ligneReprise(*etat, "Salon"), (Auralin::Etat::LigneReprise{"Salon", false, 0}));

        // "Play": mpv plays, so the room of the seen speaker comes back; the other waits for its speaker.
        co_await etat->reprendLecture();
        const bool mpvJoue = co_await attends([&] { return playerctl("status") == "Playing"; });
        EXPECT_TRUE(mpvJoue) << "mpv ne joue pas après « lecture »";
        const bool reprise = co_await attends(
            [&] {
                const auto salon = ligneReprise(*etat, "Salon");
                return dans(*etat, cuisine, Auralin::EtatPiece::Cas::allumee) && salon && salon->attendReapparition;
            },
            60s);
        EXPECT_TRUE(reprise) << "la pièce ne revient pas, ou l'autre n'attend pas son enceinte";
        EXPECT_FALSE(ligneReprise(*etat, "Cuisine"));

        // The tone reaches the capture, whose level then falls with the zeros.
        const bool ton = co_await attends([&] { return niveau(*etat) > -150.0; }, 60s);
        EXPECT_TRUE(ton) << "le ton n'arrive pas à la capture";
        EXPECT_FALSE(etat->silenceEnCours());
        etat->delaiLiberation.regle(3s);
        app.taisToi();
        const bool muet = co_await attends([&] {
            const auto n = niveau(*etat);
            return n && *n <= -150.0;
        });
        EXPECT_TRUE(muet) << "le niveau de la capture ne tombe pas";

        // Silence for the delay of the setting: the room is released and the app is heard here again.
        const bool liberee = co_await attends([&] { return dans(*etat, cuisine, Auralin::EtatPiece::Cas::eteinte); });
        EXPECT_TRUE(liberee) << "la pièce n'est pas libérée après le silence";
        const bool rendue = co_await attends([&] { return son.puitsDuClient(*client) == "speakers"; });
        EXPECT_TRUE(rendue) << "le son de l'app ne revient pas sur l'ordinateur";

        // "Next" and "pause" reach mpv.
        co_await etat->suivant();
        const bool suivante = co_await attends([&] { return playerctl("metadata title") == "suivante.wav"; });
        EXPECT_TRUE(suivante) << "mpv ne passe pas au morceau suivant";
        co_await etat->pauseLecture();
        const bool pause = co_await attends([&] { return playerctl("status") == "Paused"; });
        EXPECT_TRUE(pause) << "mpv ne se met pas en pause";
        EXPECT_FALSE(etat->erreurEnEcoute());

        co_await etat->arretePourQuitter(15s);
        co_await envoi->arrete();
    }());

    const auto texte = texteJournal(lignes);
    RecordProperty("journal", texte);
    EXPECT_TRUE(uneLigneCommencePar(lignes, "reprise « Cuisine » : rallumée")) << texte;
    EXPECT_TRUE(uneLigneCommencePar(lignes, "reprise « Salon » : absente du réseau")) << texte;
    EXPECT_TRUE(std::any_of(lignes.begin(), lignes.end(), [](const std::string& ligne) {
        return ligne.starts_with("silence : « ") && ligne.find("ne sort que des zéros ; pièces libérées dans 3.00 s") !=
                                                        std::string::npos;
    })) << texte;
    EXPECT_TRUE(uneLigneCommencePar(lignes, "libération : la source se tait")) << texte;
    EXPECT_TRUE(uneLigneCommencePar(lignes, "libération faite en ")) << texte;
}

} // namespace
