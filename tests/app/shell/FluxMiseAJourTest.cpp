// The update feed's description as read from the network: every field checked before use.

#include "app/shell/ErreurMiseAJour.hpp"
#include "app/shell/FluxMiseAJour.hpp"
#include "tests/app/shell/CleSignatureTest.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// The accepted description from which the refusals start: each case changes one field of it, so
// the reason given can only come from that field. The signature is just 64 equal bytes, since
// reading the description checks its form and not what it signs.
nlohmann::json description() {
    return {{"version", "0.2.0"},
            {"versionAffichee", "0.2"},
            {"adresse", "https://maj.exemple/Auralin.AppImage"},
            {"taille", 1234},
            {"signature", AuralinTests::base64(std::vector<std::uint8_t>(64, 9))}};
}

} // namespace

TEST(FluxMiseAJour, uneDescriptionIncompleteOuHorsLimitesEstRefuseeAvecSaRaison) {
    EXPECT_EQ(Auralin::lisContenuFlux(description().dump()).taille, 1234u);
    EXPECT_EQ(Auralin::lisContenuFlux(description().dump()).notes, ""); // the notes are optional
    auto avecNotes = description();
    avecNotes["notes"] = "Deux pièces à la fois.";
    EXPECT_EQ(Auralin::lisContenuFlux(avecNotes.dump()).notes, "Deux pièces à la fois.");
    // Each pair holds the fields to overwrite and the end of the expected message. Several values
    // sit just past a limit: 63 signature bytes instead of 64, or one more than the largest size
    // allowed.
    const std::vector<std::pair<nlohmann::json, std::string>> cas{
        {{{"version", "0.2.0-beta"}}, "version illisible"},
        {{{"version", "1.2.3.4.5"}}, "version illisible"},
        {{{"version", 2}}, "champ « version » du mauvais type"},
        {{{"versionAffichee", ""}}, "version affichée vide ou trop longue"},
        {{{"adresse", "http://maj.exemple/Auralin.AppImage"}}, "adresse de l'artefact pas en https"},
        {{{"taille", 0}}, "taille hors limites"},
        {{{"taille", -5}}, "taille hors limites"},
        {{{"taille", 1.5}}, "champ « taille » du mauvais type"},
        {{{"taille", Auralin::tailleMaxArtefact + 1}}, "taille hors limites"},
        {{{"signature", AuralinTests::base64(std::vector<std::uint8_t>(63, 9))}}, "signature illisible"},
        {{{"notes", 3}}, "champ « notes » du mauvais type"},
        {{{"notes", std::string(Auralin::tailleMaxNotes + 1, 'a')}}, "notes trop longues"},
    };
    for (const auto& [changement, raison] : cas) {
        auto json = description();
        // Replaces the field if the description has it and adds it otherwise, as for the notes.
        // The copy is made anew at each turn, so changes don't pile up.
        json.update(changement);
        try {
            Auralin::lisContenuFlux(json.dump());
            ADD_FAILURE() << json.dump();
        } catch (const Auralin::ErreurMiseAJour& erreur) {
            // The whole message is compared, so a refusal for another reason fails the test too.
            EXPECT_EQ(erreur.what(), "flux refusé : " + raison);
        }
    }
    auto sansAdresse = description();
    // A merge can change a field but not take it away, so the missing field is tested apart from
    // the table.
    sansAdresse.erase("adresse");
    EXPECT_THROW(Auralin::lisContenuFlux(sansAdresse.dump()), Auralin::ErreurMiseAJour);
}

TEST(FluxMiseAJour, lesVersionsSeComparentNombreParNombre) {
    // Parts compare as numbers: 0.10 is newer than 0.9 because 10 > 9, though text order says the
    // opposite. Missing parts count as zero, so 1 and 1.0.0 are equal and neither is newer. An
    // unreadable version on either side, such as an empty one, x or 1..2, gives false.
    const std::vector<std::tuple<const char*, const char*, bool>> cas{
        {"0.2.0", "0.1.0", true}, {"0.10", "0.9", true},  {"1", "1.0.0", false}, {"1.0.1", "1", true},
        {"0.1.0", "0.2", false},  {"2", "x", false},      {"", "0", false},      {"1..2", "1", false},
    };
    for (const auto& [candidate, courante, plusRecente] : cas)
        EXPECT_EQ(Auralin::estPlusRecente(candidate, courante), plusRecente) << candidate << " / " << courante;
}
