// What only the AirPlay 2 output does: count late blocks on the group's clock, carry the device's events,
// and keep a failing stream from flooding the log.

#include "tests/airplay/Groupe/BancSortie.hpp"
#include "tests/commun/CaptureJournal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

struct GroupeSortieAirPlayTest : testing::Test, BancSortie<SortieAirPlayDeTest> {
    // Frames at 44100 Hz: 882 are exactly 20 ms.
    static constexpr std::uint32_t vingtMs = 882;
};

TEST_F(GroupeSortieAirPlayTest, UnBlocEstEnRetardAuDelaDeVingtMillisecondes) {
    // Timestamp 0 is sent at the clock's origin: no latency, no offset.
    const auto horloge = std::make_shared<HorlogeCommune>(0, 0);
    auto sortie = this->sortie();
    EXPECT_EQ(echec(sortie->ouvre(contexte(std::nullopt, horloge))), std::nullopt);
    temps.avance(1s);
    const std::uint32_t maintenant = 44100;

    sortie->recois(bloc(maintenant - vingtMs));     // exactly 20 ms late: on time
    sortie->recois(bloc(maintenant - vingtMs - 1)); // 20.02 ms late
    sortie->recois(bloc(maintenant + 44100));       // early
    session->envoi.parti = false;
    sortie->recois(bloc(0)); // a second late, but never sent: not measured
    EXPECT_EQ(resultat(sortie->bilan()).blocsEnRetard, 1);
    EXPECT_EQ(session->blocs.size(), 4U);
}

TEST_F(GroupeSortieAirPlayTest, AuPassageDesHorodatagesParZeroLeRetardResteJuste) {
    // The send instant is the wrap of the timestamp nearest to now.
    const auto horloge = std::make_shared<HorlogeCommune>(0, 0xFFFF'0000U);
    auto sortie = this->sortie();
    EXPECT_EQ(echec(sortie->ouvre(contexte(std::nullopt, horloge))), std::nullopt);
    temps.avance(2s); // 88200 frames: past the wrap
    const std::uint32_t maintenant = 0xFFFF'0000U + 88200;
    sortie->recois(bloc(maintenant - vingtMs));
    EXPECT_EQ(resultat(sortie->bilan()).blocsEnRetard, 0);
    sortie->recois(bloc(maintenant - vingtMs - 1));
    EXPECT_EQ(resultat(sortie->bilan()).blocsEnRetard, 1);
}

TEST_F(GroupeSortieAirPlayTest, LeBilanPorteLesEvenementsDeLAppareil) {
    auto sortie = this->sortie();
    EXPECT_EQ(echec(sortie->ouvre(contexte())), std::nullopt);
    session->rapport.evenements.parNature = {{"updateInfo", 2}, {"sessionEnded", 1}};
    const auto bilan = resultat(sortie->bilan());
    EXPECT_EQ(bilan.evenements, (std::map<std::string, std::int64_t>{{"updateInfo", 2}, {"sessionEnded", 1}}));
}

TEST_F(GroupeSortieAirPlayTest, UnePanneDEnvoiSeJournaliseUneFoisParSecondeAvecLeCompte) {
    auto sortie = this->sortie();
    EXPECT_EQ(echec(sortie->ouvre(contexte())), std::nullopt);
    session->envoi = {.parti = false, .echec = "envoi d'un paquet en échec : ENOBUFS"};
    CaptureJournal journal;
    // A block every 8 ms for 2.5 s: 313 failures, then the stream stops.
    for (int i = 0; i < 313; ++i) {
        sortie->recois(AudioBloc{});
        temps.avance(8ms);
    }
    temps.avance(1s);
    const auto texte = journal.texte();
    std::vector<std::string> lignes;
    for (std::size_t debut = 0, fin; (fin = texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
        lignes.push_back(texte.substr(debut, fin - debut));
    // One failure a second, each second's others counted when it ends (124, then the last half second's 62),
    // even with no failure after them.
    const std::string message = "[audio] Salon AA : envoi d'un paquet en échec : ENOBUFS";
    const std::string omis = "[audio] Salon AA : envois en échec : ";
    const std::vector<std::string> attendues = {
        message, omis + "124 précédente(s) non journalisée(s)", message, omis + "124 précédente(s) non journalisée(s)",
        message, omis + "62 précédente(s) non journalisée(s)",
    };
    ASSERT_EQ(lignes.size(), attendues.size()) << texte;
    for (std::size_t i = 0; i < lignes.size(); ++i) EXPECT_TRUE(lignes[i].ends_with(attendues[i])) << lignes[i];
    EXPECT_EQ(resultat(sortie->bilan()).blocsEnRetard, 0);
}

} // namespace
