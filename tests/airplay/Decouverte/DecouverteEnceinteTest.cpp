/*
 * Checks how regroupe turns a flat list of devices into speakers. Devices sharing a non-empty tsid
 * become one stereo pair and the others stand alone; within a group a leader is chosen, and the
 * members, their identifiers and their addresses follow one order with the leader first. Name and
 * initial volume come from the leader, or from the next member that has one. The resulting
 * speakers are then sorted by name, whatever the order of the input.
 */
#include "airplay/Decouverte/DecouverteEnceinte.hpp"

#include "tests/airplay/Decouverte/FabriqueAppareil.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace AuralinAirPlay;
using Essais::appareil;

namespace {

std::vector<std::string> ids(const std::vector<DecouverteEnceinte>& enceintes) {
    std::vector<std::string> resultat;
    for (const auto& e : enceintes)
        resultat.push_back(e.id().valeurBrute());
    return resultat;
}

// Keeps the order of the members, so that comparing the result also checks which device leads.
std::vector<std::string> idsAppareils(const DecouverteEnceinte& enceinte) {
    std::vector<std::string> resultat;
    for (const auto& a : enceinte.appareils)
        resultat.push_back(a.identifiant.valeurBrute());
    return resultat;
}

// Information that holds nothing but a volume, in decibels as the device gives it.
DecouverteInfo volume(double decibels) {
    DecouverteInfo info;
    info.volumeInitialDecibels = decibels;
    return info;
}

TEST(DecouverteEnceinte, UnAppareilSansGroupe) {
    EXPECT_TRUE(DecouverteEnceinte::regroupe({}).empty());
    // An empty tsid counts as no group; otherwise unrelated devices that send it empty would be
    // merged.
    for (const TexteTXT& txt : {TexteTXT{}, TexteTXT{{"tsid", ""}, {"model", "AppleTV11,1"}}}) {
        auto a = appareil("AA:BB", txt);
        a.adresse = {"10.0.0.2", 7000};
        const auto enceintes = DecouverteEnceinte::regroupe({a});
        ASSERT_EQ(enceintes.size(), 1U);
        const auto& e = enceintes.front();
        EXPECT_EQ(e.id().valeurBrute(), "AA:BB");
        EXPECT_EQ(e.enceinte.nom, "Enceinte");
        // A lone device keeps the kind deduced from itself, here with and without a model, and
        // lists no members.
        EXPECT_EQ(e.enceinte.genre, a.genreSeul());
        EXPECT_EQ(e.enceinte.adresses, (std::vector<AdresseEnceinte>{{"10.0.0.2", 7000}}));
        EXPECT_TRUE(e.enceinte.membres.empty());
        EXPECT_TRUE(e.chefDesigne);
        EXPECT_EQ(e.appareils, std::vector{a});
    }
}

TEST(DecouverteEnceinte, PaireParGroupe) {
    // The device given first is not the leader: the 0x2000 flag is on the other one, which must
    // come out in front.
    auto gauche = appareil("BB", {{"tsid", "Grp-1"}, {"gpn", "Salon"}});
    gauche.adresse = {"10.0.0.2", 7000};
    auto droite = appareil("AA", {{"tsid", "Grp-1"}, {"flags", "0x2000"}});
    droite.adresse = {"10.0.0.3", 7001};
    const auto enceintes = DecouverteEnceinte::regroupe({gauche, droite});
    ASSERT_EQ(enceintes.size(), 1U);
    const auto& e = enceintes.front();
    // A group is identified by its tsid, not by its leader, so the identifier stays the same if
    // another member leads.
    EXPECT_EQ(e.id().valeurBrute(), "Grp-1");
    EXPECT_EQ(e.enceinte.genre, GenreEnceinte::paireStereo);
    EXPECT_EQ(idsAppareils(e), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(e.enceinte.membres, (std::vector{IdentifiantEnceinte("AA"), IdentifiantEnceinte("BB")}));
    EXPECT_EQ(e.enceinte.adresses, (std::vector<AdresseEnceinte>{{"10.0.0.3", 7001}, {"10.0.0.2", 7000}}));
    // The leader has no group name: the next member's is taken.
    EXPECT_EQ(e.enceinte.nom, "Salon");
    EXPECT_TRUE(e.chefDesigne);

    // One device with a tsid is still a pair, with a single member: its partner may not have been
    // seen yet. Nothing marks it as leader, hence chefDesigne false although it comes first.
    const auto seul = DecouverteEnceinte::regroupe({appareil("CC", {{"tsid", "Grp-2"}})});
    ASSERT_EQ(seul.size(), 1U);
    EXPECT_EQ(seul[0].enceinte.genre, GenreEnceinte::paireStereo);
    EXPECT_EQ(seul[0].enceinte.membres, std::vector{IdentifiantEnceinte("CC")});
    EXPECT_FALSE(seul[0].chefDesigne);
    EXPECT_EQ(seul[0].enceinte.nom, "Enceinte");
}

// The leader is sought by the 0x2000 flag, then by igl, then by the smallest normalised
// identifier. Only the flag sets chefDesigne: the other two give a usable order, not a
// designation. In the third case the identifiers compare as AABB, BB and CCDD. In the last, both
// become AABB, so a stable order keeps the first to arrive in front.
TEST(DecouverteEnceinte, ChoixDuChef) {
    const struct {
        const char* cas;
        std::vector<DecouverteAppareil> appareils;
        std::vector<std::string> ordre;
        bool chefDesigne;
    } cas[] = {
        {"le drapeau passe avant igl",
         {appareil("A", {{"tsid", "G"}, {"igl", "1"}}), appareil("B", {{"tsid", "G"}, {"flags", "0x2000"}})},
         {"B", "A"},
         true},
        {"igl sans drapeau",
         {appareil("A", {{"tsid", "G"}}), appareil("B", {{"tsid", "G"}, {"igl", "1"}})},
         {"B", "A"},
         false},
        {"le plus petit identifiant normalisé",
         {appareil("cc:dd", {{"tsid", "G"}}), appareil("AA:BB", {{"tsid", "G"}}), appareil("bb", {{"tsid", "G"}})},
         {"AA:BB", "bb", "cc:dd"},
         false},
        {"identifiants égaux une fois normalisés : ordre d'arrivée",
         {appareil("aa:bb", {{"tsid", "G"}}), appareil("AABB", {{"tsid", "G"}})},
         {"aa:bb", "AABB"},
         false},
    };
    for (const auto& [nom, appareils, ordre, chefDesigne] : cas) {
        const auto enceintes = DecouverteEnceinte::regroupe(appareils);
        ASSERT_EQ(enceintes.size(), 1U) << nom;
        EXPECT_EQ(idsAppareils(enceintes[0]), ordre) << nom;
        EXPECT_EQ(enceintes[0].chefDesigne, chefDesigne) << nom;
    }
}

// Without a gpn on any member, the name in the device's information serves for the group.
TEST(DecouverteEnceinte, NomDuGroupeSansGpn) {
    DecouverteInfo info;
    info.nom = "Nom info";
    const auto e = DecouverteEnceinte::regroupe({appareil("A", {{"tsid", "G"}}, {}, info)});
    EXPECT_EQ(e.at(0).enceinte.nom, "Nom info");
}

// The level runs linearly from -30 dB to 0 dB and is clamped to 0..1: -15 gives (-15 + 30) / 30 =
// 0.5, while -144 stays at 0 and 6 at 1.
TEST(DecouverteEnceinte, VolumeInitial) {
    const struct {
        double decibels;
        double niveau;
    } cas[] = {{-144, 0}, {-30, 0}, {-15, 0.5}, {0, 1}, {6, 1}};
    for (const auto& [decibels, niveau] : cas) {
        const auto e = DecouverteEnceinte::regroupe({appareil("A", {}, {}, volume(decibels))});
        EXPECT_EQ(e.at(0).enceinte.volumeInitial, niveau) << decibels;
    }
    EXPECT_EQ(DecouverteEnceinte::regroupe({appareil("A")}).at(0).enceinte.volumeInitial, std::nullopt);
    // A clamp would not stop NaN, whose comparisons are all false; it must give no volume at all.
    EXPECT_EQ(DecouverteEnceinte::regroupe({appareil("A", {}, {}, volume(std::nan("")))}).at(0).enceinte.volumeInitial,
              std::nullopt);
    // The leader has no information: the next member's volume is taken.
    const auto paire = DecouverteEnceinte::regroupe(
        {appareil("B", {{"tsid", "G"}}, {}, volume(-15)), appareil("A", {{"tsid", "G"}, {"flags", "0x2000"}})});
    EXPECT_EQ(paire.at(0).chef().identifiant.valeurBrute(), "A");
    // Both forms come from the same member: the raw decibels here, the scaled level below.
    EXPECT_EQ(paire.at(0).volumeInitialDecibels(), -15);
    EXPECT_EQ(paire.at(0).enceinte.volumeInitial, 0.5);
}

TEST(DecouverteEnceinte, OrdreDesNoms) {
    // Without a tsid each device makes a speaker of its own, so the identifiers returned show the
    // order of the names.
    const auto nomme = [](std::string id, std::string nom) { return appareil(std::move(id), {}, {}, std::nullopt, std::move(nom)); };
    const struct {
        const char* cas;
        std::vector<DecouverteAppareil> appareils;
        std::vector<std::string> ordre;
    } cas[] = {
        {"nombres par valeur", {nomme("1", "Salon 10"), nomme("2", "Salon 2")}, {"2", "1"}},
        {"casse ignorée", {nomme("1", "Salon"), nomme("2", "cuisine")}, {"2", "1"}},
        {"accents", {nomme("1", "Étage"), nomme("2", "Entrée"), nomme("3", "Zone")}, {"2", "1", "3"}},
        {"noms égaux : par identifiant", {nomme("B", "Salon"), nomme("A", "Salon")}, {"A", "B"}},
        // Which comes first is the locale's (Danish puts capitals first); the order is fixed either way.
        {"casse seule : ordre fixe", {nomme("A", "salon"), nomme("B", "Salon")}, {}},
    };
    for (const auto& [nom, appareils, ordre] : cas) {
        const auto obtenu = ids(DecouverteEnceinte::regroupe(appareils));
        // An empty expected order means that the locale decides; only the stability check below
        // applies to that case.
        if (!ordre.empty()) {
            EXPECT_EQ(obtenu, ordre) << nom;
        }
        // The same order whatever the input order.
        const std::vector inverse(appareils.rbegin(), appareils.rend());
        // Devices arrive in no set order, so a tie left to the input would make the list jump
        // between updates. The identifier settles equal names.
        EXPECT_EQ(ids(DecouverteEnceinte::regroupe(inverse)), obtenu) << nom;
    }
}

} // namespace
