// The coordinator end to end, in real time against real peers: paplay plays a known signal as Spotify on a
// headless PulseAudio, the coordinator captures it for a room that is on and sends it through the library's
// sender to shairport-sync (announced by a real avahi-daemon in a network namespace of the test's own). What
// shairport-sync plays is the signal, bit for bit once aligned (the server runs at 44100 Hz, so nothing is
// resampled), while the speakers' sink stays silent; the stop puts the app back on its sink. No duration is
// asserted: each wait only has a generous bound.

#include "app/CaptureApp/LectureProcessus.hpp"
#include "app/Etat/Diffusion.hpp"

#include "airplay/Groupe/EnvoiAirPlay.hpp"
#include "fondation/FileGlobale.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/app/Etat/BoutEnBout/AttenteBoutEnBout.hpp"
#include "tests/app/Etat/BoutEnBout/CuisineShairport.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairSon.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace AuralinTests;

namespace {

// Where the 64 samples of `joue` from `debut` are in `signal`; none when they are not there.
std::optional<std::size_t> position(const std::vector<std::int16_t>& signal, const std::vector<std::int16_t>& joue,
                                    std::size_t debut) {
    const auto fenetre = joue.begin() + static_cast<std::ptrdiff_t>(debut);
    const auto trouve = std::search(signal.begin(), signal.end(), fenetre, fenetre + 64);
    if (trouve == signal.end()) return std::nullopt;
    return static_cast<std::size_t>(trouve - signal.begin());
}

TEST(DiffusionBoutEnBout, LeSonJoueParLAppArriveAShairportSyncEtRevientSurSaSortieALArret) {
    CuisineShairport recepteur(true);
    ASSERT_TRUE(recepteur.vue()) << "shairport-sync's AirPlay 1 service not seen";
    const auto idShairport = recepteur.id();
    PairSon serveur(ServeurSon::pulseaudio);
    const auto fichier = serveur.dossier() + "/signal.wav";
    const auto signal = ecrisSignal(fichier, serveur.frequence(), 30);
    AppMusique app(fichier, "spotify", "com.spotify.Client");
    const auto client = serveur.clientQuiJoue("spotify");
    ASSERT_TRUE(client);

    std::vector<std::string> lignes;
    std::vector<std::int16_t> hautParleurs;
    std::optional<std::string> puitsApres;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        auto envoi = std::make_shared<AuralinAirPlay::EnvoiAirPlay>(io.get_executor());
        auto diffusion = Auralin::Diffusion::nouvelle(io.get_executor(), envoi, false,
                                                      [&](const std::string& ligne) { lignes.push_back(ligne); });
        auto lis = [] { return Auralin::processusAudio(); };
        auto processus = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(lis));
        bool allumee = false;
        diffusion->besoin = [&] {
            Auralin::BesoinDiffusion besoin;
            besoin.source = Auralin::SourceCapture::app(Auralin::AppSuivie::spotify);
            besoin.processus = processus;
            besoin.allumees = allumee;
            return besoin;
        };
        co_await envoi->allume(AuralinAirPlay::IdentifiantEnceinte(idShairport));
        allumee = true;
        diffusion->demandeReconciliation();
        const bool captee = co_await attends([&] { return diffusion->autorisationCapture() ==
                                                              Auralin::AutorisationCapture::accordee; });
        EXPECT_TRUE(captee) << "aucun cycle de capture";
        EXPECT_EQ(diffusion->capture(), Auralin::EtatCapture::active(1, serveur.frequence()));

        auto ecoute = [&] { return serveur.ecouteMoniteur("speakers"); };
        hautParleurs = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(ecoute));
        co_await Auralin::dors(4s);
        co_await diffusion->arreteTout(15s, "tout arrêter");
        auto puits = [&] {
            attendsQue([&] { return serveur.puitsDuClient(*client) == "speakers"; });
            return serveur.puitsDuClient(*client);
        };
        puitsApres = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(puits));
    }());

    const auto journal = texteJournal(lignes);
    RecordProperty("journal", journal);
    EXPECT_TRUE(uneLigneCommencePar(lignes, "arrêt 3/3 : capture arrêtée, son rendu à l'ordinateur (arrêt complet en "))
        << journal;
    ASSERT_FALSE(hautParleurs.empty());
    EXPECT_TRUE(std::all_of(hautParleurs.begin(), hautParleurs.end(), [](std::int16_t x) { return x == 0; }))
        << "le son de l'app sort encore des haut-parleurs pendant la capture";
    EXPECT_EQ(puitsApres, "speakers");
    EXPECT_TRUE(serveur.puitsDeCapture().empty());

    const auto joue = recepteur.shairport.echantillonsJoues();
    // The receiver's own start is not digital silence (a least significant bit here and there): the sound
    // starts at the first sample of some size, the signal being at a quarter of full scale.
    const auto premier =
        std::find_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 256 || x <= -256; }) - joue.begin();
    // Well inside the sound: a second after its start, two seconds compared.
    const auto debut = static_cast<std::size_t>(premier) + 2 * serveur.frequence();
    const auto longueur = 2 * 2 * static_cast<std::size_t>(serveur.frequence());
    ASSERT_LT(debut + longueur, joue.size()) << joue.size() << " échantillons joués par shairport-sync";
    const auto ou = position(signal, joue, debut);
    ASSERT_TRUE(ou) << "ce que joue shairport-sync n'est pas le signal de l'app";
    ASSERT_LT(*ou + longueur, signal.size());
    EXPECT_TRUE(std::equal(joue.begin() + static_cast<std::ptrdiff_t>(debut),
                           joue.begin() + static_cast<std::ptrdiff_t>(debut + longueur),
                           signal.begin() + static_cast<std::ptrdiff_t>(*ou)));
}

} // namespace
