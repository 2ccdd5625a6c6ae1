/*
 * Checks the value types that describe a room and what is derived from them: display order, state
 * and access codes, the summary of rooms that are on or connecting, and the statistics. Most tests
 * run a table of cases through one function, with a trace naming the failing row where the values
 * alone would not tell. Rooms are built by a small helper that sets the identifier, name and
 * state, and a test then changes the one field it is about. Nothing is shared between tests, so
 * their order does not matter.
 */
#include "app/Etat/Piece.hpp"
#include "app/Etat/Acces.hpp"
#include "app/Etat/ResumePieces.hpp"
#include "app/Etat/StatistiquesPiece.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

using namespace Auralin;
using AuralinAirPlay::ExigenceAcces;
using AuralinAirPlay::GenreEnceinte;
using AuralinAirPlay::IdentifiantEnceinte;
using AuralinAirPlay::RaisonNonPriseEnCharge;

namespace {

// Fields not named here keep their defaults, so two rooms built from the same arguments are equal
// until a test changes one of them.
Piece piece(std::string id, std::optional<std::string> nom, EtatPiece etat = EtatPiece::eteinte()) {
    return Piece{.id = IdentifiantEnceinte(std::move(id)), .nom = std::move(nom), .etat = std::move(etat)};
}

TEST(Piece, OrdreDesPieces) {
    struct Cas {
        Piece a;
        Piece b;
        bool avant;
    };
    // The order has three levels: rooms without a name first, then names, then identifiers to
    // separate equal names. Numbers inside names compare by value, so "Salon 2" precedes "Salon
    // 10" even though its identifier B comes after A. Most pairs appear both ways round, and a
    // room is not before itself: sorting needs this strict order, and a comparison answering true
    // for equal rooms would make the sort's behaviour undefined.
    const std::vector<Cas> cas{
        {piece("B", "Salon 2"), piece("A", "Salon 10"), true},
        {piece("A", "Salon 10"), piece("B", "Salon 2"), false},
        {piece("Z", std::nullopt), piece("A", "Bureau"), true},
        {piece("A", "Bureau"), piece("Z", std::nullopt), false},
        {piece("A", std::nullopt), piece("B", std::nullopt), true},
        {piece("B", std::nullopt), piece("A", std::nullopt), false},
        {piece("A", "Salon"), piece("B", "Salon"), true},
        {piece("B", "Salon"), piece("A", "Salon"), false},
        {piece("A", "Salon"), piece("A", "Salon"), false},
        // Not by character codes, where capitals come first.
        {piece("A", "bureau"), piece("B", "Cuisine"), true},
        {piece("A", "Cuisine"), piece("B", "bureau"), false},
        {piece("A", "Éveil"), piece("B", "Fenêtre"), true},
        // Identifiers by plain text: capitals first.
        {piece("b", "Salon"), piece("a", "Salon"), false},
        {piece("Z", "Salon"), piece("a", "Salon"), true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.a.nom.value_or("∅") + "/" + c.a.id.valeurBrute() + " ? " + c.b.nom.value_or("∅") +
                     "/" + c.b.id.valeurBrute());
        EXPECT_EQ(Piece::avant(c.a, c.b), c.avant);
    }
}

TEST(Piece, UneListeTrieeGardeLOrdreDesPiecesEgales) {
    auto premiere = piece("X", "Salon");
    auto seconde = piece("X", "Salon");
    seconde.vue = true;
    // The two X rooms tie on name and identifier and differ only in a field the order ignores, so
    // only a stable sort guarantees they stay as inserted. The "+" added below tells them apart.
    // Expected: Z has no name, both X are "Salon", then W with 2 and Y with 10.
    std::vector pieces{piece("Y", "Salon 10"), premiere, piece("Z", std::nullopt), seconde,
                       piece("W", "salon 2")};
    std::stable_sort(pieces.begin(), pieces.end(), Piece::avant);
    std::vector<std::string> ordre;
    for (const auto& p : pieces)
        ordre.push_back(p.id.valeurBrute() + (p.vue ? "+" : ""));
    EXPECT_EQ(ordre, (std::vector<std::string>{"Z", "X", "X+", "W", "Y"}));
}

TEST(Piece, EtatsAllumablesEtCodes) {
    struct Cas {
        EtatPiece etat;
        bool allumable;
        std::string code;
    };
    // Only a room that is off or in error can be turned on; one that is connecting, already on or
    // unsupported cannot. The code names the kind of state alone, so both unsupported rows share
    // one code whatever their requirement.
    const std::vector<Cas> cas{
        {EtatPiece::eteinte(), true, "eteinte"},
        {EtatPiece::connexion(), false, "connexion"},
        {EtatPiece::allumee(), false, "allumee"},
        {EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::occupee)), true, "erreur"},
        {EtatPiece::nonPriseEnCharge(ExigenceAcces::codeAffiche()), false, "nonPriseEnCharge"},
        {EtatPiece::nonPriseEnCharge(ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::airPlay1Seul)),
         false, "nonPriseEnCharge"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.etat.allumable(), c.allumable);
        EXPECT_EQ(c.etat.code(), c.code);
    }
    // The requirement takes part in equality even though the code hides it: comparing codes alone
    // would miss a change from a displayed code to a password.
    EXPECT_NE(EtatPiece::nonPriseEnCharge(ExigenceAcces::codeAffiche()),
              EtatPiece::nonPriseEnCharge(ExigenceAcces::motDePasse()));
}

// Refused access is tried here on a HomePod, and even then no action is offered. The sample room's
// identifier is derived from its name, so two samples with the same name would share an
// identifier.
TEST(Piece, AucuneActionNEstOfferteSurLinux) {
    auto homePod = Piece::factice("Salon", GenrePiece::homePod,
                                  EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::accesRefuse)));
    EXPECT_EQ(homePod.id.valeurBrute(), "apercu-Salon");
    EXPECT_EQ(homePod.nom, "Salon");
    EXPECT_EQ(homePod.action(), std::nullopt);
}

TEST(Piece, ExigencesDAcces) {
    struct Cas {
        ExigenceAcces exigence;
        std::string code;
        bool refus;
    };
    // For an unsupported speaker the code is that of the reason, not of the requirement. Only the
    // two reasons about who may access the speaker count as an access refusal; needing a code or a
    // password does not, nor does an unsupported encryption or pairing.
    const std::vector<Cas> cas{
        {ExigenceAcces::aucune(), "aucune", false},
        {ExigenceAcces::codeAffiche(), "codeAffiche", false},
        {ExigenceAcces::motDePasse(), "motDePasse", false},
        {ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::accesRestreintMaison),
         "accesRestreintMaison", true},
        {ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::accesUtilisateurCourant),
         "accesUtilisateurCourant", true},
        {ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::chiffrementRSA), "chiffrementRSA", false},
        {ExigenceAcces::nonPriseEnCharge(RaisonNonPriseEnCharge::appairageFairPlayOuMFi),
         "appairageFairPlayOuMFi", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(code(c.exigence), c.code);
        EXPECT_EQ(refusDAcces(c.exigence), c.refus);
    }
}

// Raw values are matched exactly, case included, and an unknown one gives no value rather than a
// default kind. The loop checks that writing a kind and reading it back returns the same kind.
TEST(Piece, GenresEtLeursValeursBrutes) {
    EXPECT_EQ(genrePieceDepuisValeurBrute("paire"), GenrePiece::paire);
    EXPECT_EQ(genrePieceDepuisValeurBrute("Paire"), std::nullopt);
    EXPECT_EQ(genrePieceDepuisValeurBrute("homepod"), std::nullopt);
    for (auto genre : {GenrePiece::homePod, GenrePiece::paire, GenrePiece::appleTV, GenrePiece::autre})
        EXPECT_EQ(genrePieceDepuisValeurBrute(valeurBrute(genre)), genre);
    EXPECT_EQ(genrePiece(GenreEnceinte::paireStereo), GenrePiece::paire);
    EXPECT_EQ(genrePiece(GenreEnceinte::appleTV), GenrePiece::appleTV);
    EXPECT_TRUE(estApple(GenrePiece::appleTV));
    EXPECT_FALSE(estApple(GenrePiece::autre));
}

TEST(Piece, ResumeDesPiecesAllumeesEtEnConnexion) {
    EXPECT_TRUE(ResumePieces::depuis({}).surCeMac());
    const std::vector pieces{
        piece("A", "Bureau", EtatPiece::connexion()), piece("B", std::nullopt, EtatPiece::allumee()),
        piece("C", "Cuisine", EtatPiece::eteinte()), piece("D", "Salon", EtatPiece::allumee()),
        piece("E", "Toit", EtatPiece::erreur(ErreurPiece(ErreurPiece::Cas::occupee)))};
    const auto resume = ResumePieces::depuis(pieces);
    // The first list holds the rooms that are on, in input order, with B kept although it has no
    // name; the second holds those connecting. C, which is off, and E, in error, appear in
    // neither.
    EXPECT_EQ(resume, (ResumePieces{{std::nullopt, "Salon"}, {"Bureau"}}));
    EXPECT_FALSE(resume.surCeMac());
    // A room still connecting does not count as playing elsewhere: the sound is on this computer
    // until a room is on.
    EXPECT_TRUE(ResumePieces::depuis({piece("A", "Bureau", EtatPiece::connexion())}).surCeMac());
    // A name on in one summary is not the same name connecting in another.
    EXPECT_NE(std::hash<ResumePieces>{}(ResumePieces{{"Salon"}, {}}),
              std::hash<ResumePieces>{}(ResumePieces{{}, {"Salon"}}));
}

// The rate is retransmissions served over packets sent, here 10 / 400 = 0.025. The late blocks are
// set to 99 so that they would show if they slipped into a field; no expected value contains them.
TEST(Piece, StatistiquesDepuisLesCompteurs) {
    AuralinAirPlay::GroupeCompteursEnceinte compteurs;
    compteurs.appareils = 2;
    compteurs.paquetsEnvoyes = 400;
    compteurs.retransmissionsServies = 10;
    compteurs.paquetsAbsents = 3;
    compteurs.paquetsNonPartis = 4;
    compteurs.demandesDeTemps = 5;
    compteurs.blocsEnRetard = 99;
    EXPECT_EQ(StatistiquesPiece::depuis(compteurs), (StatistiquesPiece{2, 400, 10, 0.025, 3, 4, 5}));
    // With no packet sent the rate is 0 rather than the result of dividing 10 by zero.
    compteurs.paquetsEnvoyes = 0;
    EXPECT_EQ(StatistiquesPiece::depuis(compteurs).tauxReemission, 0);
}

TEST(Piece, EgaliteSurLesHuitChamps) {
    const auto base = piece("A", "Salon");
    auto autre = base;
    autre.erreurVolume = ErreurPiece(ErreurPiece::Cas::volumeNonApplique);
    auto sansVolume = base;
    auto volumeNul = base;
    volumeNul.volume = 0.0;
    // Five insertions leave three rooms: base, its duplicate and the untouched copy merge, while a
    // volume error or a volume of 0.0 makes a distinct room. No volume is therefore not the same
    // as volume zero. The set also needs equal rooms to hash alike, so a field added to equality
    // and hash must be handled consistently in both.
    const std::unordered_set<Piece> pieces{base, base, autre, sansVolume, volumeNul};
    EXPECT_EQ(pieces.size(), 3u);
}

} // namespace
