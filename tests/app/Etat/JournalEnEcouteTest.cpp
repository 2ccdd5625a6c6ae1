// What reaches the log of what plays: lengths of the track's texts, never the texts.

#include "app/Etat/JournalEnEcoute.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Auralin {
namespace {

// The length counts characters as a reader sees them, neither bytes nor code points: the
// decomposed "Été" has 5 code points yet gives 3, the flag with " !" has 4 and gives 3, the family
// has 5 and gives 1. An absent text gives "null", which keeps it apart from an empty one, counted
// as 0.
TEST(JournalEnEcouteTest, masqueCompteLesCaracteresQueLeLecteurVoit) {
    const struct {
        std::optional<std::string> texte;
        const char* attendu;
    } cas[] = {
        {std::nullopt, "null"},
        {"", "‹0 car.›"},
        {"Été", "‹3 car.›"},
        {"E\u0301te\u0301", "‹3 car.›"},                            // accents written as combining marks
        {"\U0001F1EB\U0001F1F7 !", "‹3 car.›"},                     // a flag is one character
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "‹1 car.›"}, // a family joined by ZWJ
    };
    for (const auto& c : cas)
        EXPECT_EQ(masque(c.texte), c.attendu) << c.texte.value_or("(aucun)");
}

TEST(JournalEnEcouteTest, leResumeNeLaissePasserQueDesLongueurs) {
    const auto source = [](std::optional<MorceauEnEcoute> morceau,
                           LectureEnEcoute lecture = LectureEnEcoute::joue) {
        return EtatEnEcoute::depuis(
            SourceEnEcoute{AppEnEcoute::musique, lecture, std::move(morceau), PilotageEnEcoute::autorise});
    };
    // One track covers three cases: the title is absent, the artist is empty and the album has 10
    // characters, the space included. Only the artwork varies between calls.
    const auto morceau = [](std::optional<PochetteEnEcoute> pochette) {
        return MorceauEnEcoute{std::nullopt, "", "Abbey Road", std::move(pochette)};
    };
    EXPECT_EQ(resumeMasque(EtatEnEcoute::rienNeJoue()), "rien ne joue");
    // Without a track the summary ends at "morceau inconnu": no text lengths and no artwork part
    // follow.
    EXPECT_EQ(resumeMasque(source(std::nullopt, LectureEnEcoute::enPause)),
              "com.apple.Music, pause, pilotage autorise, morceau inconnu");
    // This artwork has both bytes and an address: the size in bytes is what gets reported, and the
    // address does not appear.
    const auto resume =
        resumeMasque(source(morceau(PochetteEnEcoute(std::vector<std::uint8_t>(512), "https://x"))));
    EXPECT_EQ(resume,
              "com.apple.Music, joue, pilotage autorise, titre null, artiste ‹0 car.›, album ‹10 car.›, "
              "pochette 512 octets");
    EXPECT_EQ(resume.find("Abbey"), std::string::npos);
    // The last ", " of the first summary is where its artwork part starts. These summaries differ
    // from it only in their artwork, so the same offset cuts them at the same place; changing
    // another field in only one of them would shift the cut.
    EXPECT_EQ(
        resumeMasque(source(morceau(PochetteEnEcoute(std::nullopt, "https://x")))).substr(resume.rfind(", ")),
        ", pochette adresse seule");
    EXPECT_EQ(resumeMasque(source(morceau(std::nullopt))).substr(resume.rfind(", ")), ", pochette aucune");
}

// Errors name the player by its application identifier, in guillemets, and a failed command also
// keeps its numeric code. The last case concerns no player, so its label names none.
TEST(JournalEnEcouteTest, libelleDesErreurs) {
    const auto a = AppEnEcoute::spotify;
    const struct {
        ErreurEnEcoute erreur;
        const char* attendu;
    } cas[] = {
        {ErreurEnEcoute::appFermee(a), "« com.spotify.client » fermée"},
        {ErreurEnEcoute::autorisationRefusee(a), "pilotage de « com.spotify.client » refusé"},
        {ErreurEnEcoute::autorisationADemander(a), "pilotage de « com.spotify.client » à demander"},
        {ErreurEnEcoute::pilotageImpossible(AppEnEcoute::podcasts),
         "« com.apple.podcasts » ne se pilote pas"},
        {ErreurEnEcoute::delaiDepasse(a), "« com.spotify.client » ne répond pas"},
        {ErreurEnEcoute::appleEvent(a, -1708), "« com.spotify.client » refuse (erreur D-Bus, code -1708)"},
        {ErreurEnEcoute::rienNeJoue(), "rien ne joue"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(libelleJournal(c.erreur), c.attendu);
}

} // namespace
} // namespace Auralin
