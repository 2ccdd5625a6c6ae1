// The coordinator end to end, in real time against real peers: paplay plays a known signal as Spotify on a
// headless PulseAudio, the coordinator captures it for a room that is on and sends it through the library's
// sender to shairport-sync (announced by a real avahi-daemon in a network namespace of the test's own). What
// shairport-sync plays is the signal, bit for bit once aligned (the server runs at 44100 Hz, so nothing is
// resampled), while the speakers' sink stays silent; the stop puts the app back on its sink. On PipeWire,
// changes of the graph's quantum while the room plays leave no gap in it. No duration is asserted: each wait
// only has a generous bound.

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
#include <memory>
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

// The runs of exact zeros of a millisecond or more in interleaved stereo `joue` at `frequence`, from its
// first sound to its last, each as "<ms from the first sound> ms : <frames> images".
template <typename Echantillon>
std::vector<std::string> trous(const std::vector<Echantillon>& joue, std::uint32_t frequence,
                               Echantillon fort) {
    const auto sonore = [&](Echantillon x) { return x >= fort || x <= -fort; };
    const auto premier = std::find_if(joue.begin(), joue.end(), sonore);
    const auto dernier = std::find_if(joue.rbegin(), joue.rend(), sonore).base();
    const auto debut = static_cast<std::size_t>(premier - joue.begin()) / 2;
    const auto fin = premier < dernier ? static_cast<std::size_t>(dernier - joue.begin()) / 2 : debut;
    std::vector<std::string> liste;
    for (auto i = debut; i < fin;) {
        auto j = i;
        while (j < fin && joue[2 * j] == 0 && joue[2 * j + 1] == 0)
            ++j;
        if (j - i >= frequence / 1000)
            liste.push_back(std::to_string((i - debut) * 1000 / frequence) +
                            " ms : " + std::to_string(j - i) + " images");
        i = std::max(j, i + 1);
    }
    return liste;
}

// shairport-sync as the room "Cuisine", a sound server, and paplay playing 30 s of a known signal on it as
// Spotify.
struct CuisineEtSpotify {
    explicit CuisineEtSpotify(ServeurSon son)
        : serveur(son), signal(ecrisSignal(fichier(), serveur.frequence(), 30)),
          app(fichier(), "spotify", "com.spotify.Client"), client(serveur.clientQuiJoue("spotify")) {}
    std::string fichier() const { return serveur.dossier() + "/signal.wav"; }

    CuisineShairport recepteur{true};
    PairSon serveur;
    std::vector<std::int16_t> signal;
    AppMusique app;
    std::optional<std::uint32_t> client;
};

// The library's sender, and the coordinator that captures Spotify (its processes as read at the start) for
// the room, turned on first; `captee` once the capture's first cycle came.
struct DiffusionVersLaPiece {
    std::shared_ptr<AuralinAirPlay::EnvoiAirPlay> envoi;
    std::shared_ptr<Auralin::Diffusion> diffusion;
    bool captee = false;
};

asio::awaitable<void> diffuseVers(DiffusionVersLaPiece& vers, asio::io_context& io, const std::string& piece,
                                  std::vector<std::string>& lignes) {
    vers.envoi = std::make_shared<AuralinAirPlay::EnvoiAirPlay>(io.get_executor());
    vers.diffusion = Auralin::Diffusion::nouvelle(io.get_executor(), vers.envoi, false,
                                                  [&lignes](const std::string& ligne) { lignes.push_back(ligne); });
    auto lis = [] { return Auralin::processusAudio(); };
    auto processus = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(lis));
    auto allumee = std::make_shared<bool>(false);
    vers.diffusion->besoin = [processus, allumee] {
        Auralin::BesoinDiffusion besoin;
        besoin.source = Auralin::SourceCapture::app(Auralin::AppSuivie::spotify);
        besoin.processus = processus;
        besoin.allumees = *allumee;
        return besoin;
    };
    co_await vers.envoi->allume(AuralinAirPlay::IdentifiantEnceinte(piece));
    *allumee = true;
    vers.diffusion->demandeReconciliation();
    // By reference: GCC 12 destroyed the temporaries of this co_await's argument twice, and a copied coordinator
    // with them.
    vers.captee = co_await attends(
        [&vers] { return vers.diffusion->autorisationCapture() == Auralin::AutorisationCapture::accordee; });
}

TEST(DiffusionBoutEnBout, LeSonJoueParLAppArriveAShairportSyncEtRevientSurSaSortieALArret) {
    CuisineEtSpotify pairs(ServeurSon::pulseaudio);
    ASSERT_TRUE(pairs.recepteur.vue()) << "shairport-sync's AirPlay 1 service not seen";
    ASSERT_TRUE(pairs.client);
    const auto& serveur = pairs.serveur;
    const auto client = *pairs.client;

    std::vector<std::string> lignes;
    std::vector<std::int16_t> hautParleurs;
    std::optional<std::string> puitsApres;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        DiffusionVersLaPiece vers;
        co_await diffuseVers(vers, io, pairs.recepteur.id(), lignes);
        const auto& diffusion = vers.diffusion;
        EXPECT_TRUE(vers.captee) << "aucun cycle de capture";
        EXPECT_EQ(diffusion->capture(), Auralin::EtatCapture::active(1, serveur.frequence()));

        auto ecoute = [&] { return serveur.ecouteMoniteur("speakers"); };
        hautParleurs = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(ecoute));
        co_await Auralin::dors(4s);
        co_await diffusion->arreteTout(15s, "tout arrêter");
        auto puits = [&] {
            attendsQue([&] { return serveur.puitsDuClient(client) == "speakers"; });
            return serveur.puitsDuClient(client);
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

    const auto& signal = pairs.signal;
    const auto joue = pairs.recepteur.shairport.echantillonsJoues();
    // The receiver's own start is not digital silence (a least significant bit here and there): the sound
    // starts at the first sample of some size, the signal being at a quarter of full scale.
    const auto premier =
        std::find_if(joue.begin(), joue.end(), [](std::int16_t x) { return x >= 256 || x <= -256; }) - joue.begin();
    // Past the app's move onto the capture's sink (its first fraction of a second), two seconds compared: they
    // left the sender within 2.5 s of its first block, before its pace following could start (it measures the
    // input from a second after that block, over two seconds at least), which a machine loaded enough to hold
    // the sound server's first fragments back for seconds may make it do.
    const auto debut = static_cast<std::size_t>(premier) + 2 * serveur.frequence() * 3 / 10;
    const auto longueur = 2 * 2 * static_cast<std::size_t>(serveur.frequence());
    ASSERT_LT(debut + longueur, joue.size()) << joue.size() << " échantillons joués par shairport-sync";
    const auto ou = position(signal, joue, debut);
    ASSERT_TRUE(ou) << "ce que joue shairport-sync n'est pas le signal de l'app";
    ASSERT_LT(*ou + longueur, signal.size());
    EXPECT_TRUE(std::equal(joue.begin() + static_cast<std::ptrdiff_t>(debut),
                           joue.begin() + static_cast<std::ptrdiff_t>(debut + longueur),
                           signal.begin() + static_cast<std::ptrdiff_t>(*ou)));
}

// PipeWire drops a graph cycle of what the capture sink plays at each change of its graph's quantum (here
// `clock.force-quantum`, as a desktop tool sets it, to 1024 and back, ten times): the recording's runs come
// that much later each time, for good. The pump waits for them rather than fill their place with silence:
// what shairport-sync plays of the app holds no run of exact zeros (before, the second or third change on put
// in 4 to 13 ms of silence: 14 and 16 gaps in two runs), but where the recording itself stopped coming for a
// while (a busy machine), which the capture counts, or where the sink itself played silence (PipeWire late to
// a cycle on a busy machine), which a recording of its monitor beside the capture shows. About 20 s.
TEST(DiffusionBoutEnBout, LesChangementsDuGrapheDePipeWireNeLaissentPasDeTrouDansLaPiece) {
    CuisineEtSpotify pairs(ServeurSon::pipewire);
    ASSERT_TRUE(pairs.recepteur.vue()) << "shairport-sync's AirPlay 1 service not seen";
    ASSERT_TRUE(pairs.client);

    std::vector<std::string> lignes;
    std::optional<Auralin::BilanCapture> bilan;
    std::vector<float> joueParLePuits;
    asio::io_context io;
    AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
        DiffusionVersLaPiece vers;
        co_await diffuseVers(vers, io, pairs.recepteur.id(), lignes);
        EXPECT_TRUE(vers.captee) << "aucun cycle de capture";
        auto ecoute = [&] {
            const auto notre = pairs.serveur.puitsDeCapture();
            return notre.empty() ? nullptr
                                 : std::make_unique<EnregistrementMoniteur>(pairs.serveur, notre.front().nom,
                                                                            ReveilPuits::dejaEnMarche);
        };
        auto temoin =
            co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur, std::move(ecoute));
        co_await Auralin::dors(2s);
        for (int changement = 0; changement < 10 && vers.captee; ++changement)
            for (const auto* quantum : {"1024", "0"}) {
                auto regle = [&] { return pairs.serveur.regleGraphe("clock.force-quantum", quantum); };
                EXPECT_TRUE(co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur,
                                                             std::move(regle)));
                co_await Auralin::dors(300ms);
            }
        co_await Auralin::dors(2s);
        if (temoin) {
            auto arrete = [&] { return temoin->arrete(); };
            joueParLePuits = co_await Auralin::surFileGlobale(Auralin::FileGlobale::initieeParUtilisateur,
                                                              std::move(arrete));
        }
        co_await vers.diffusion->arreteTout(15s, "tout arrêter");
        bilan = vers.diffusion->dernierBilanCapture();
    }());

    // From the app's first sound in the room to its last: no run of exact zeros of a millisecond or more, but
    // one for each stop of the recording and each the sink itself played at most.
    const auto joue = pairs.recepteur.shairport.echantillonsJoues();
    // The room plays 44.1 kHz: the changes' 6 s and more.
    const auto sonore = [](std::int16_t x) { return x >= 256 || x <= -256; };
    ASSERT_GT(std::find_if(joue.rbegin(), joue.rend(), sonore).base() -
                  std::find_if(joue.begin(), joue.end(), sonore),
              2 * 8 * 44100)
        << "la pièce n'a pas joué la musique pendant les changements";
    const auto dansLaPiece = trous<std::int16_t>(joue, 44100, 256);
    ASSERT_GT(joueParLePuits.size(), 2u * 8 * pairs.serveur.frequence())
        << "la sortie de capture non enregistrée";
    const auto dansLePuits = trous<float>(joueParLePuits, pairs.serveur.frequence(), 256.0f / 32768);
    ASSERT_TRUE(bilan);
    const auto arrets = bilan->compteurs.arretsEnregistrement;
    RecordProperty("arretsEnregistrement", static_cast<int>(arrets));
    RecordProperty("trousJouesParLePuits", static_cast<int>(dansLePuits.size()));
    EXPECT_LE(dansLaPiece.size(), static_cast<std::size_t>(arrets) + dansLePuits.size())
        << "trous dans la pièce : " << testing::PrintToString(dansLaPiece)
        << " ; joués par la sortie de capture : " << testing::PrintToString(dansLePuits) << "\n"
        << texteJournal(lignes);
}

} // namespace
