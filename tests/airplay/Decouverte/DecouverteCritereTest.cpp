/*
 * Checks how a search criterion is built from typed text, compared, matched against a speaker and
 * described. Text goes through depuisTexte, which picks the address or the name case; correspond
 * then tests the criterion against a DecouverteEnceinte that regroupe built from two devices. The
 * cases are tables whose failure messages carry the text or the criterion's description.
 */
#include "airplay/Decouverte/DecouverteCritere.hpp"

#include "tests/airplay/Decouverte/FabriqueAppareil.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using Essais::appareil;

namespace {

// Four dot-separated integers from 0 to 255 make an address, and leading zeros or a sign do not
// prevent it: "-0" passes as 0, while "-1" and "256" fall outside the range. Spaces, empty parts
// and a number too long for an integer give a name, never an error.
TEST(DecouverteCritere, TexteLuCommeAdresseOuNom) {
    const struct {
        const char* texte;
        bool adresse;
    } cas[] = {
        {"192.168.1.20", true}, {"0.0.0.0", true},      {"255.255.255.255", true}, {"010.001.000.009", true},
        {"+1.-0.2.3", true},    {"1.2.3", false},       {"1.2.3.4.5", false},      {"1..3.4", false},
        {"1.2.3.256", false},   {"1.2.3.-1", false},    {"1.2.3.a", false},        {"1.2.3. 4", false},
        {"1.2.3.4 ", false},    {"1.2.3.+", false},     {"", false},               {"Salon", false},
        {"1.2.3.99999999999999999999", false},
    };
    for (const auto& [texte, adresse] : cas) {
        const auto critere = DecouverteCritere::depuisTexte(texte);
        EXPECT_EQ(critere.cas(), adresse ? DecouverteCritere::Cas::adresse : DecouverteCritere::Cas::nom) << texte;
        EXPECT_EQ(critere.texte(), texte);
    }
}

TEST(DecouverteCritere, EgaliteParCasEtTexte) {
    EXPECT_EQ(DecouverteCritere::nom("x"), DecouverteCritere::nom("x"));
    EXPECT_NE(DecouverteCritere::nom("1.2.3.4"), DecouverteCritere::adresse("1.2.3.4"));
    // The hash must take in the case as well as the text, or this same "x" would collide.
    EXPECT_NE(std::hash<DecouverteCritere>{}(DecouverteCritere::nom("x")),
              std::hash<DecouverteCritere>{}(DecouverteCritere::adresse("x")));
}

TEST(DecouverteCritere, Correspondance) {
    DecouverteInfo info;
    info.nom = "Chambre d'amis";
    auto membre = appareil("AA:BB:CC:DD:EE:01", {{"tsid", "Groupe-1"}, {"gpn", "Étage"}}, {}, info, "Service 1");
    membre.adresse = {"10.0.0.7", 7000};
    auto autre = appareil("AA:BB:CC:DD:EE:02", {{"tsid", "Groupe-1"}}, {}, std::nullopt, "Service 2");
    autre.adresse = {"10.0.0.8", 5000};
    const auto paire = DecouverteEnceinte::regroupe({membre, autre}).at(0);

    const struct {
        DecouverteCritere critere;
        bool attendu;
    } cas[] = {
        {DecouverteCritere::nom("étage"), true},
        {DecouverteCritere::nom("ETAGE"), true},
        {DecouverteCritere::nom("Etage "), false},
        {DecouverteCritere::nom("Eta"), false},
        {DecouverteCritere::nom("service 2"), true},
        {DecouverteCritere::nom("CHAMBRE D'AMÍS"), true},
        {DecouverteCritere::identifiant(IdentifiantEnceinte("groupe-1")), true},
        {DecouverteCritere::identifiant(IdentifiantEnceinte("aabbccddee02")), true},
        {DecouverteCritere::identifiant(IdentifiantEnceinte("aa:bb:cc:dd:ee:01")), true},
        {DecouverteCritere::identifiant(IdentifiantEnceinte("AA:BB:CC:DD:EE:03")), false},
        {DecouverteCritere::adresse("10.0.0.8"), true},
        {DecouverteCritere::adresse("010.0.0.8"), false},
        {DecouverteCritere::adresse("10.0.0.9"), false},
    };
    for (const auto& [critere, attendu] : cas)
        EXPECT_EQ(critere.correspond(paire), attendu) << critere.description();
}

TEST(DecouverteCritere, DescriptionSansIdentifiantEntier) {
    EXPECT_EQ(DecouverteCritere::nom("Salon").description(), "« Salon »");
    EXPECT_EQ(DecouverteCritere::adresse("10.0.0.8").description(), "10.0.0.8");
    EXPECT_EQ(DecouverteCritere::identifiant(IdentifiantEnceinte("AA:BB:CC")).description(), "l'identifiant AA:B…");
    // Four characters would be the whole identifier, so none is shown; the longer one above keeps
    // its first four.
    EXPECT_EQ(DecouverteCritere::identifiant(IdentifiantEnceinte("AABB")).description(), "l'identifiant …");
}

} // namespace
