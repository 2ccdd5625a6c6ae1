// Outputs made by the factory playing to real receivers, as the engine drives them: opened with the group's
// clock and timing server, fed each block at its send instant, closed, then read for their report.

#include "airplay/Groupe/GroupeSorties.hpp"

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Groupe/GroupeSortieAirPlay.hpp"
#include "airplay/Groupe/GroupeSortieRaop.hpp"
#include "fondation/Sommeil.hpp"
#include "tests/airplay/Groupe/BancSortie.hpp"
#include "tests/airplay/Session/BancSession.hpp"
#include "tests/commun/Boucle.hpp"
#include "tests/commun/PairShairport.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

// Stereo noise from a fixed generator: never periodic, so found at one place only.
std::vector<std::int16_t> signal(std::int64_t images) {
    std::vector<std::int16_t> echantillons(2 * images);
    std::uint32_t etat = 4242;
    for (auto& e : echantillons) {
        etat = etat * 1664525u + 1013904223u;
        e = static_cast<std::int16_t>(static_cast<std::int32_t>(etat >> 16) % 16000 - 8000);
    }
    return echantillons;
}

// The group's clock and running timing server, as every session test against a receiver has them.
struct Banc : Essais::Banc {
    // Opens, plays the signal then as much silence block by block at each send instant, closes.
    GroupeBilanSortie joue(GroupeSortie& sortie, const std::vector<std::int16_t>& echantillons,
                           std::optional<double> volume = std::nullopt) {
        std::optional<GroupeBilanSortie> bilan;
        AuralinTests::execute(io, [&]() -> asio::awaitable<void> {
            GroupeContexteSortie contexte{.horloge = horloge, .serveurTemps = serveur, .volume = volume};
            co_await sortie.ouvre(std::move(contexte));
            AudioProducteurBlocs producteur(FormatEntree{44100, 2}, sortie.encodage(), horloge->rtpAEnvoyer() + 4410);
            std::vector<float> flottants(2 * echantillons.size(), 0.0F);
            std::transform(echantillons.begin(), echantillons.end(), flottants.begin(),
                           [](std::int16_t e) { return static_cast<float>(e) / 32768.0F; });
            std::vector<AudioBloc> blocs;
            const auto garde = [&blocs](const AudioBloc& bloc) { blocs.push_back(bloc); };
            EXPECT_FALSE(producteur.encode(flottants.data(), static_cast<std::int64_t>(flottants.size() / 2), garde));
            for (const auto& bloc : blocs) {
                co_await Auralin::dors(horloge->instantEnvoi(bloc.horodatage) - Auralin::HorlogeContinue::now());
                sortie.recois(bloc);
            }
            co_await sortie.ferme();
            bilan = co_await sortie.bilan();
        }());
        return *bilan;
    }
};

TEST(GroupeSortiesIntegration, UneSortieRaopJoueAShairportSync) {
    // Joins the receiver's network namespace: the sockets come after it.
    AuralinTests::PairShairport shairport(true);
    Banc banc;
    auto appareil = AuralinTests::appareilDeTest({{"et", "0,4"}, {"cn", "0,1"}, {"am", "Shairport"}});
    appareil.portRaop = shairport.port();
    const auto sorties = groupeSorties(AuralinTests::enceinteDeTest({appareil}), AudioEncodage::pcm);
    ASSERT_EQ(sorties.size(), 1U);
    ASSERT_TRUE(std::dynamic_pointer_cast<GroupeSortieRaop>(sorties[0]));

    const auto attendu = signal(2 * 44100);
    const auto bilan = banc.joue(*sorties[0], attendu);
    EXPECT_EQ(bilan.protocole, "ancien protocole en clair (RAOP, auth-setup, ALAC, progression flux-apres)");
    EXPECT_EQ(bilan.etat, GroupeEtatSortie::fermee());
    EXPECT_EQ(bilan.adresse, "127.0.0.1");
    EXPECT_EQ(bilan.etapes.back(), "TEARDOWN 200");
    EXPECT_TRUE(bilan.libere);
    EXPECT_GE(bilan.paquets, 2 * 2 * 44100 / 352);
    EXPECT_EQ(bilan.blocsIgnores, 0);
    EXPECT_EQ(bilan.evenements.count("progress"), 1U);
    EXPECT_EQ(bilan.volumeRendu, true);

    // The receiver played the signal as it was sent.
    const auto joue = shairport.echantillonsJoues();
    const auto repere = attendu.begin() + attendu.size() / 2;
    EXPECT_NE(std::search(joue.begin(), joue.end(), repere, repere + 4096), joue.end())
        << joue.size() << " échantillons joués, " << bilan.paquets << " paquets";
}

TEST(GroupeSortiesIntegration, UneSortieAirPlay2JoueAuRecepteurDeTest) {
    Banc banc;
    RecepteurAirPlay2 recepteur;
    auto appareil = AuralinTests::appareilDeTest();
    appareil.adresse.port = recepteur.port();
    const auto sorties = groupeSorties(AuralinTests::enceinteDeTest({appareil}), AudioEncodage::pcm);
    ASSERT_EQ(sorties.size(), 1U);
    ASSERT_TRUE(std::dynamic_pointer_cast<GroupeSortieAirPlay>(sorties[0]));

    const auto bilan = banc.joue(*sorties[0], signal(44100 / 2), 0.5);
    EXPECT_EQ(bilan.protocole, "AirPlay 2");
    EXPECT_EQ(bilan.etat, GroupeEtatSortie::fermee());
    EXPECT_TRUE(bilan.etapesReussies) << testing::PrintToString(bilan.etapes);
    EXPECT_EQ(bilan.etapes.front(), "connexion fait");
    EXPECT_EQ(bilan.etapes.back(), "TEARDOWN 200");
    EXPECT_TRUE(bilan.libere);
    // Opened at half volume, closed giving the receiver back its own.
    EXPECT_EQ(bilan.volumeOrigineDecibels, -20.0);
    EXPECT_EQ(bilan.volumeRegleDecibels, -15.0);
    EXPECT_EQ(bilan.volume, 0.5);
    EXPECT_EQ(bilan.volumeRendu, true);
    EXPECT_TRUE(bilan.volumeFinal.has_value());
    EXPECT_EQ(bilan.blocsIgnores, 0);
    EXPECT_GE(bilan.paquets, 44100 / 352);

    // Every block the output sent reached the receiver and opened with the stream's key.
    const auto journal = recepteur.arrete();
    const auto audio = std::count_if(journal.begin(), journal.end(),
                                     [](const std::string& ligne) { return ligne.starts_with("audio"); });
    EXPECT_EQ(audio, bilan.paquets - bilan.paquetsSilence);
}

} // namespace
