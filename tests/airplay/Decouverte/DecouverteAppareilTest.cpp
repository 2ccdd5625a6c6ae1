/*
 * Checks what a device record derives from its announcements, with no clock or network involved.
 * Records are built from up to three sources: the AirPlay TXT record, the AirPlay 1 (RAOP) TXT
 * record and the /info reply. Model, features and status flags are taken from the first source
 * that has them, in that order, while the name prefers the /info reply. The access requirement and
 * the sending protocol are then worked out from these values, so a change in how a source is read
 * can also show up in the tables near the end.
 */
#include "airplay/Decouverte/DecouverteAppareil.hpp"

#include "tests/airplay/Decouverte/FabriqueAppareil.hpp"

#include <gtest/gtest.h>

using namespace AuralinAirPlay;
using Essais::appareil;

namespace {

// Builds an information block from a default one, so that each test names just the fields it
// relies on.
DecouverteInfo info(auto&& remplis) {
    DecouverteInfo i;
    remplis(i);
    return i;
}

TEST(DecouverteAppareil, ModeleEtNomParOrdreDesSources) {
    const auto avecInfo = info([](DecouverteInfo& i) {
        i.modele = "ModeleInfo";
        i.nom = "";
    });
    EXPECT_EQ(appareil("A", {{"model", "M1"}}, {{"am", "M2"}}, avecInfo).modele(), "M1");
    EXPECT_EQ(appareil("A", {}, {{"am", "M2"}}, avecInfo).modele(), "M2");
    EXPECT_EQ(appareil("A", {}, {}, avecInfo).modele(), "ModeleInfo");
    EXPECT_EQ(appareil("A").modele(), "inconnu");
    // An empty model still counts as given, so it is returned as it is and does not become
    // "inconnu".
    EXPECT_EQ(appareil("A", {{"model", ""}}).modele(), "");
    // The information's name wins, even empty.
    EXPECT_EQ(appareil("A", {}, {}, avecInfo).nom(), "");
    EXPECT_EQ(appareil("A").nom(), "Enceinte");
}

TEST(DecouverteAppareil, FeaturesEtDrapeauxParOrdreDesSources) {
    const auto avecInfo = info([](DecouverteInfo& i) {
        i.features = 1;
        i.statusFlags = 0x2000;
    });
    // The text holds the low 32 bits first, then the high 32 bits. 0x40 is bit 6 of the high word,
    // hence bit 38 of the whole, which is enough for airPlay2 to hold.
    EXPECT_EQ(appareil("A", {{"features", "0x7,0x40"}}).featuresAnnoncees(), 0x7 | (std::uint64_t{0x40} << 32));
    EXPECT_TRUE(appareil("A", {{"features", "0x7,0x40"}}).airPlay2());
    EXPECT_EQ(appareil("A", {{"features", "0x40"}}).features(), 0x40U);
    // A value that does not read counts as absent: the next source is tried.
    EXPECT_EQ(appareil("A", {{"features", "zz"}}, {{"ft", "0x3"}}).featuresAnnoncees(), 0x3U);
    EXPECT_EQ(appareil("A", {{"features", "zz"}}, {{"ft", "zz"}}, avecInfo).featuresAnnoncees(), 1U);
    // featuresAnnoncees keeps "nothing announced" apart from zero, whereas features turns it into
    // 0. The access rules further down depend on that difference.
    EXPECT_EQ(appareil("A").featuresAnnoncees(), std::nullopt);
    EXPECT_EQ(appareil("A").features(), 0U);

    EXPECT_EQ(appareil("A", {{"flags", "0x4"}}, {{"sf", "0x8"}}).statusFlags(), 0x4U);
    EXPECT_EQ(appareil("A", {{"flags", "x"}}, {{"sf", "0x8"}}).statusFlags(), 0x8U);
    // The flags come from the /info block here, as neither TXT record has any; 0x2000 is the one
    // that marks the synchronisation leader.
    EXPECT_TRUE(appareil("A", {}, {}, avecInfo).chefDeSynchro());
    EXPECT_EQ(appareil("A").statusFlags(), 0U);
}

TEST(DecouverteAppareil, BitsAnnonces) {
    // All 64 bits are set, so a false answer can only come from the range check. Shifting a 64-bit
    // value by 64 or by a negative count would be undefined behaviour.
    const auto tous = appareil("A", {{"features", "0xFFFFFFFF,0xFFFFFFFF"}});
    EXPECT_TRUE(tous.annonce(0));
    EXPECT_TRUE(tous.annonce(63));
    EXPECT_FALSE(tous.annonce(64));
    EXPECT_FALSE(tous.annonce(-1));

    // The trailing numbers are positions in the full 64 bits, that is 32 plus the position in the
    // high word: 0x800 is bit 11, hence 43. The last row has a single word, so its 0x40 is bit 6
    // and turns nothing on.
    const struct {
        std::string features;
        bool airPlay2, transitoire, ptp;
    } cas[] = {
        {"0x0,0x40", true, false, false},   // 38
        {"0x0,0x800", false, true, false},  // 43
        {"0x0,0x10000", true, true, false}, // 48
        {"0x0,0x200", false, false, true},  // 41
        {"0x40", false, false, false},
    };
    for (const auto& [features, airPlay2, transitoire, ptp] : cas) {
        const auto a = appareil("A", {{"features", features}});
        EXPECT_EQ(a.airPlay2(), airPlay2) << features;
        EXPECT_EQ(a.appairageTransitoire(), transitoire) << features;
        EXPECT_EQ(a.horlogePTP(), ptp) << features;
    }
    // The presence of the PTP entry in /info is enough, even when it is empty and bit 41 is not
    // announced.
    EXPECT_TRUE(appareil("A", {}, {}, info([](DecouverteInfo& i) { i.ptpInfo = ""; })).horlogePTP());
}

TEST(DecouverteAppareil, GroupeEtGenre) {
    // The value must be exactly "1"; "true" does not count. For the group and synchronisation
    // names below, an empty value is the same as none.
    EXPECT_TRUE(appareil("A", {{"igl", "1"}}).chefDeGroupe());
    EXPECT_FALSE(appareil("A", {{"igl", "true"}}).chefDeGroupe());
    EXPECT_EQ(appareil("A", {{"tsid", ""}}).identifiantSynchro(), std::nullopt);
    EXPECT_EQ(appareil("A", {{"tsid", "T-1"}}).identifiantSynchro(), "T-1");
    EXPECT_EQ(appareil("A", {{"gpn", ""}}).nomDeGroupe(), std::nullopt);
    // The kind is read from the start of the model name, and the lower-case spelling is not
    // recognised.
    EXPECT_EQ(appareil("A", {{"model", "AudioAccessory6,1"}}).genreSeul(), GenreEnceinte::homePod);
    EXPECT_EQ(appareil("A", {{"model", "AppleTV14,1"}}).genreSeul(), GenreEnceinte::appleTV);
    EXPECT_EQ(appareil("A", {{"model", "audioaccessory"}}).genreSeul(), GenreEnceinte::autre);
}

TEST(DecouverteAppareil, FormatsDesDeuxSources) {
    // Formats are gathered from the sources side by side, not chosen by precedence: the mask and
    // the extended list come from /info, the codec numbers from the RAOP record.
    const auto a = appareil("A", {}, {{"cn", "0,1"}}, info([](DecouverteInfo& i) {
                                i.masqueFormats = 1U << 18;
                                i.formatsEtendus = {24};
                            }));
    EXPECT_EQ(a.formats(), (DecouverteFormats{1U << 18, {24}, {0, 1}}));
    EXPECT_EQ(appareil("A").formats(), (DecouverteFormats{std::nullopt, {}, {}}));
}

TEST(DecouverteAppareil, AdresseAirPlay1) {
    auto a = appareil("A");
    a.adresse = {"10.0.0.2", 7000};
    EXPECT_EQ(a.adresseRaop(), (AdresseEnceinte{"10.0.0.2", 7000}));
    // The RAOP port replaces the port alone; the host stays that of the resolved address. Until it
    // is set, the AirPlay port is used.
    a.portRaop = 5000;
    EXPECT_EQ(a.adresseRaop(), (AdresseEnceinte{"10.0.0.2", 5000}));
    EXPECT_NE(a, appareil("A"));
}

TEST(DecouverteAppareil, EgalQuelQueSoitLOrdreDesEntrees) {
    // Filled in the opposite order to the record it is compared with. Equal devices must also hash
    // alike, or unordered containers would treat them as different.
    TexteTXT un;
    un.emplace("b", "2");
    un.emplace("a", "1");
    const auto a = appareil("A", un);
    const auto b = appareil("A", {{"a", "1"}, {"b", "2"}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<DecouverteAppareil>{}(a), std::hash<DecouverteAppareil>{}(b));
    EXPECT_NE(a, appareil("A", {{"a", "1"}, {"b", "3"}}));
    // An empty information block is not the same as having none.
    EXPECT_NE(a, appareil("A", un, {}, DecouverteInfo{}));
}

// Access requirement and protocol choice: the first rule that applies decides.
TEST(DecouverteAppareil, AccesEtProtocole) {
    using R = RaisonNonPriseEnCharge;
    const auto refus = [](R raison) { return ExigenceAcces::nonPriseEnCharge(raison); };
    // Clear sending over RAOP needs both parts: 0 among the encryption types and 1 among the
    // codecs.
    const TexteTXT raopClair{{"et", "0,1"}, {"cn", "0,1"}};
    // Several rows trigger two rules at once to pin down their order: 0x88 holds both 0x80 and
    // 0x8, and the password wins. A record with act 2 is refused even though clear RAOP would be
    // possible, but "2 " with a trailing blank does not match. In 0x840, bits 38 and 43 are both
    // set, so pairing is possible; 0x40 alone is refused. Missing features ask for nothing,
    // whereas announced features without bit 38 or 48 mean AirPlay 1 only.
    const struct {
        const char* cas;
        TexteTXT airPlay, raop;
        ExigenceAcces attendu;
    } cas[] = {
        {"acl avant pw", {{"acl", "1"}, {"pw", "true"}}, {}, refus(R::accesRestreintMaison)},
        {"acl autre que 1", {{"acl", "1 "}}, {}, ExigenceAcces::aucune()},
        {"pw AirPlay", {{"pw", "True"}}, {}, ExigenceAcces::motDePasse()},
        {"pw RAOP en capitales", {}, {{"pw", "TRUE"}}, ExigenceAcces::motDePasse()},
        {"pw autre", {{"pw", "false"}}, {{"pw", "oui"}}, ExigenceAcces::aucune()},
        {"drapeau 0x80 avant 0x8", {{"flags", "0x88"}}, {}, ExigenceAcces::motDePasse()},
        {"drapeau 0x200", {{"flags", "0x200"}}, {}, ExigenceAcces::codeAffiche()},
        {"drapeau 0x8", {}, {{"sf", "0x8"}}, ExigenceAcces::codeAffiche()},
        {"act 2", {{"act", "2"}}, raopClair, refus(R::accesUtilisateurCourant)},
        {"act 2 suivi d'un blanc", {{"act", "2 "}}, raopClair, ExigenceAcces::aucune()},
        {"RAOP en clair", {}, raopClair, ExigenceAcces::aucune()},
        {"Apple en RAOP 0", {{"model", "AudioAccessory5,1"}}, {{"et", "0"}, {"cn", "1"}}, ExigenceAcces::aucune()},
        {"et 1", {}, {{"et", "1"}}, refus(R::chiffrementRSA)},
        {"et 3", {}, {{"et", "3"}}, refus(R::chiffrementFairPlayOuMFi)},
        {"et 1,3", {}, {{"et", "1,3"}}, refus(R::chiffrementRSA)},
        {"et vide", {{"features", "0x0"}}, {{"et", ""}}, refus(R::airPlay1Seul)},
        {"sans features", {}, {}, ExigenceAcces::aucune()},
        {"bit 38 sans appairage", {{"features", "0x0,0x40"}}, {}, refus(R::appairageFairPlayOuMFi)},
        {"bit 48 seul", {{"features", "0x0,0x10000"}}, {}, ExigenceAcces::aucune()},
        {"bits 38 et 43", {{"features", "0x0,0x840"}}, {}, ExigenceAcces::aucune()},
        {"ni 38 ni 48", {{"features", "0x7"}}, {}, refus(R::airPlay1Seul)},
    };
    for (const auto& [nom, airPlay, raop, attendu] : cas)
        EXPECT_EQ(appareil("A", airPlay, raop).acces(), attendu) << nom;
}

TEST(DecouverteAppareil, ProtocoleEnvoi) {
    const auto clair = appareil("A", {}, {{"et", "0,1"}, {"cn", "0,1"}});
    EXPECT_TRUE(clair.raopEnClair());
    EXPECT_FALSE(clair.raopExigeRSA());
    EXPECT_EQ(clair.protocoleEnvoi(), "ancien protocole en clair (RAOP, ALAC)");

    // Type 4 next to 0 keeps the clear protocol but adds the auth-setup step, which the
    // description mentions.
    const auto authSetup = appareil("A", {}, {{"et", "0,4"}, {"cn", "1"}});
    EXPECT_TRUE(authSetup.raopAuthSetup());
    EXPECT_EQ(authSetup.protocoleEnvoi(), "ancien protocole en clair (RAOP, auth-setup, ALAC)");

    // The encryption and codec values alone would allow clear RAOP; the Apple model rules it out
    // and the device goes to AirPlay 2.
    const auto apple = appareil("A", {{"model", "AudioAccessory5,1"}}, {{"et", "0"}, {"cn", "1"}});
    EXPECT_TRUE(apple.estApple());
    EXPECT_FALSE(apple.raopEnClair());
    EXPECT_EQ(apple.protocoleEnvoi(), "AirPlay 2");

    // Type 0 is not enough by itself: codec 1 is missing here.
    EXPECT_FALSE(appareil("A", {}, {{"et", "0"}, {"cn", "0"}}).raopEnClair());
    EXPECT_TRUE(appareil("A", {}, {{"et", "1"}}).raopExigeRSA());
    for (const auto* modele : {"AirPort10,115", "Mac14,2", "iMac21,1", "iPhone15,2", "iPad13,1", "iPod9,1"})
        EXPECT_TRUE(appareil("A", {{"model", modele}}).estApple()) << modele;
    // Model prefixes are compared with their case, so "mac" is not taken for a Mac.
    EXPECT_FALSE(appareil("A", {{"model", "mac"}}).estApple());
}

} // namespace
