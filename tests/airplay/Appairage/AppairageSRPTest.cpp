/*
 * Checks the client's SRP computation against recorded vectors, then the server keys it must
 * refuse and the private values it draws by itself. The vectors from srp.json feed two entry
 * points: the SRP computation with a given private value, and a control hook that returns the
 * public key with fingerprints. Without a given private value the result changes from one call to
 * the next, so exact comparisons need the vectors' own value.
 */
#include "airplay/Appairage/AppairageSRP.hpp"
#include "airplay/Appairage/AppairageControleCalcul.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/airplay/Appairage/Donnees.hpp"

#include <gtest/gtest.h>

namespace AuralinAirPlay {
namespace {

using Tests::hex;

// Against an independent computation in Python (donnees/genere.py): ordinary inputs, another code, a private
// value whose A is 383 bytes, one whose S is 383 bytes, a short B received padded and minimal, B = N − 1,
// B = 1 with an empty salt, a 3-byte private value.
TEST(AppairageSRP, MatchesIndependentComputation) {
    const auto donnees = Tests::litDonnees("srp.json");
    for (const auto& cas : donnees["cas"]) {
        SCOPED_TRACE(cas["nom"].get<std::string>());
        const auto c = AppairageSRP::calcule(cas["code"].get<std::string>(), hex(cas["sel"]), hex(cas["B"]),
                                             hex(cas["prive"]));
        EXPECT_EQ(c.clePublique, hex(cas["A"]));
        EXPECT_EQ(c.preuveClient, hex(cas["M1"]));
        EXPECT_EQ(c.preuveServeur, hex(cas["M2"]));
        EXPECT_EQ(c.secret, CleSymetrique(hex(cas["K"])));
        const auto longueurs = cas["longueurs"];
        EXPECT_EQ(c.longueurs, (AppairageSRP::Longueurs{longueurs[0], longueurs[1], longueurs[2]}));
        // The JSON text of S carries no leading zero byte, so this size is the minimal length of
        // the number: a 383-byte S must report 383, not the padded 384.
        EXPECT_EQ(c.longueurs.s, hex(cas["S"]).size());
    }
}

TEST(AppairageSRP, RefusesPublicKeysOutsideTheGroup) {
    const Octets sel(16, 0x5A);
    const Octets N = hex(Tests::litDonnees("srp.json")["N"]);
    // As a number this is just 2, which lies inside the group, so the refusal here comes from the
    // 385-byte length alone.
    Octets bLong(385, 0);
    bLong.back() = 2;
    struct Cas {
        Octets b;
        std::string texte;
    };
    // N and the all-0xFF value are not below N, while 384 zero bytes and the empty key both read
    // as zero. The accepted range therefore runs from 1 to N − 1, both ends being covered by the
    // vectors.
    const Cas table[] = {
        {bLong, "clé publique SRP de 385 octets, 384 au plus"},
        {N, "clé publique SRP hors du groupe"},
        {Octets(384, 0xFF), "clé publique SRP hors du groupe"},
        {Octets(384, 0), "clé publique SRP hors du groupe"},
        {{}, "clé publique SRP hors du groupe"},
    };
    for (const Cas& cas : table) {
        try {
            AppairageSRP::calcule("3939", sel, cas.b);
            ADD_FAILURE() << cas.b.size() << " octets acceptés";
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::messageIllisible);
            EXPECT_EQ(e.texte(), cas.texte);
        }
    }
}

TEST(AppairageSRP, FreshPrivateValuesGiveFreshKeys) {
    const Octets sel(16, 0x5A);
    // 760 hex digits make 380 bytes, shorter than the group size but a valid B, hence the length
    // of 380 expected below.
    const Octets b = hex(std::string(760, '7'));
    const auto un = AppairageSRP::calcule("3939", sel, b);
    const auto deux = AppairageSRP::calcule("3939", sel, b);
    EXPECT_NE(un.clePublique, deux.clePublique);
    EXPECT_FALSE(un.secret == deux.secret);
    for (const auto& c : {un, deux}) {
        EXPECT_EQ(c.preuveClient.size(), 64u);
        EXPECT_EQ(c.preuveServeur.size(), 64u);
        EXPECT_EQ(c.secret.taille(), 64u);
        EXPECT_EQ(c.longueurs.b, 380u);
    }
}

// The check hook runs the transient pairing code and shows only fingerprints of M1, M2 and K.
TEST(AppairageControleCalcul, FingerprintsOfTheTransientCodeComputation) {
    const auto donnees = Tests::litDonnees("srp.json");
    for (const auto& cas : donnees["cas"]) {
        // The hook takes no code argument, so vectors computed with another code could not match
        // its result.
        if (cas["code"] != "3939") continue;
        SCOPED_TRACE(cas["nom"].get<std::string>());
        const auto resultat =
            AppairageControleCalcul::calcule(hex(cas["prive"]), hex(cas["sel"]), hex(cas["B"]));
        const auto empreintes = cas["empreintes"];
        EXPECT_EQ(resultat, (AppairageControleCalcul::Resultat{hex(cas["A"]), empreintes[0], empreintes[1],
                                                               empreintes[2]}));
    }
}

} // namespace
} // namespace AuralinAirPlay
