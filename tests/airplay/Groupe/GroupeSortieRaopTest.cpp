// What only the AirPlay 1 output does: its encoding and protocol text follow its settings, its progress
// messages are its events, and it counts no lateness.

#include "tests/airplay/Groupe/BancSortie.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace AuralinAirPlay;
using namespace AuralinTests;
using namespace std::chrono_literals;

namespace {

struct GroupeSortieRaopTest : testing::Test, BancSortie<SortieRaopDeTest> {
    // Builds the output with chosen settings instead of the bench's own. The factory keeps the
    // session it makes in the fixture, so a test can inspect it; as it captures this, the fixture
    // must still exist when the output opens.
    std::shared_ptr<GroupeSortieRaop> sortieAvec(RaopReglages reglages) {
        return std::make_shared<GroupeSortieRaop>(appareilDeTest(), std::move(reglages), GroupeRole::seule,
                                                  [this](const asio::any_io_executor&, const GroupeContexteSortie&) {
                                                      return session = std::make_shared<SortieRaopDeTest::Session>();
                                                  });
    }
};

TEST_F(GroupeSortieRaopTest, LEncodageEtLeProtocoleSuiventLesReglages) {
    struct Cas {
        RaopTrames trames;
        bool authSetup;
        RaopProgression progression;
        AudioEncodage encodage;
        std::string protocole;
    };
    // The frame format alone decides the encoding: compressed frames take ALAC blocks, raw ones
    // PCM. The auth-setup part of the text is present only when the setting is on.
    const Cas cas[] = {
        {RaopTrames::compressees, true, RaopProgression::flux, AudioEncodage::alac,
         "ancien protocole en clair (RAOP, auth-setup, ALAC, progression flux)"},
        {RaopTrames::brutes, false, RaopProgression::aucune, AudioEncodage::pcm,
         "ancien protocole en clair (RAOP, ALAC non compressé, progression aucune)"},
        {RaopTrames::brutes, true, RaopProgression::duree, AudioEncodage::pcm,
         "ancien protocole en clair (RAOP, auth-setup, ALAC non compressé, progression duree)"},
    };
    for (const auto& c : cas) {
        RaopReglages reglages(c.trames, false, c.authSetup);
        reglages.progression = c.progression;
        auto sortie = sortieAvec(reglages);
        EXPECT_EQ(sortie->encodage(), c.encodage) << c.protocole;
        EXPECT_EQ(sortie->protocole(), c.protocole);
        // Read without opening: the report takes the protocol text from the settings, not from a
        // session.
        EXPECT_EQ(resultat(sortie->bilan()).protocole, c.protocole);
    }
}

TEST_F(GroupeSortieRaopTest, LesProgressionsSontSesEvenementsEtElleNeCompteAucunRetard) {
    auto sortie = this->sortie();
    EXPECT_TRUE(resultat(sortie->progressions()).empty());
    // With this clock, timestamp 0 is due at the clock's origin, which makes the block below
    // measurably late.
    EXPECT_EQ(echec(sortie->ouvre(contexte(std::nullopt, std::make_shared<HorlogeCommune>(0, 0)))), std::nullopt);
    EXPECT_TRUE(resultat(sortie->bilan()).evenements.empty());

    temps.avance(10s);
    sortie->recois(bloc(0)); // ten seconds late
    session->rapport.progressions = {"0/0/0", "1/2/3", "4/5/6"};
    const auto bilan = resultat(sortie->bilan());
    // The event map keeps only how many messages came; their text is read through progressions().
    // With none, the key is absent rather than 0, as checked before the blocks.
    EXPECT_EQ(bilan.evenements, (std::map<std::string, std::int64_t>{{"progress", 3}}));
    EXPECT_EQ(bilan.blocsEnRetard, 0);
    EXPECT_EQ(resultat(sortie->progressions()), session->rapport.progressions);
}

TEST_F(GroupeSortieRaopTest, FermeeSansSessionElleNAAucuneProgression) {
    auto sortie = this->sortie();
    // Closing without a session must complete, and the later read must give an empty list rather
    // than fail.
    temps.execute(sortie->ferme());
    EXPECT_TRUE(resultat(sortie->progressions()).empty());
}

} // namespace
