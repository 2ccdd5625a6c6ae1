/*
 * Checks an unsigned big integer and the modular arithmetic built on it. Numbers enter and leave
 * as big-endian bytes and are held as 64-bit limbs, lowest first. Small cases worked by hand fix
 * the edges; larger ones come from `entiers.json`, shared by the integer and modulus tests.
 */
#include "airplay/Appairage/AppairageEntier.hpp"
#include "airplay/Appairage/AppairageModule.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "tests/airplay/Appairage/Donnees.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace AuralinAirPlay {
namespace {

using Tests::entierHex;
using Tests::hex;

// Always passes eight bytes, so small values arrive with leading zeros that the constructor has to
// drop.
AppairageEntier petit(std::uint64_t n) {
    Octets octets;
    ajoute(octets, n, OrdreOctets::grosBoutiste);
    return AppairageEntier(octets);
}

// High zero limbs are dropped, so zero has no limbs at all, yet its shortest byte form is still
// one 0x00. The bytes 00 00 01 02 give the single limb 258 and come back as 01 02.
TEST(AppairageEntier, BytesInAndOut) {
    struct Cas {
        Octets entree;
        std::vector<std::uint64_t> mots;
        Octets minimaux;
    };
    const Cas table[] = {
        {{}, {}, {0x00}},
        {{0x00, 0x00}, {}, {0x00}},
        {{0x00, 0x00, 0x01, 0x02}, {258}, {0x01, 0x02}},
        // The first byte of a 9-byte input is alone in the top limb.
        {{0xAB, 1, 2, 3, 4, 5, 6, 7, 8}, {0x0102030405060708, 0xAB}, {0xAB, 1, 2, 3, 4, 5, 6, 7, 8}},
        // A top limb whose high bytes are zero, over a lower limb whose high bytes are zero too.
        {{0x00, 0x07, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 7}, {0x07, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Cas& cas : table) {
        const AppairageEntier n(cas.entree);
        EXPECT_EQ(n.mots(), cas.mots);
        EXPECT_EQ(n.octetsMinimaux(), cas.minimaux);
    }
}

// The requested size is a minimum: 383 bytes gain one zero in front to make 384, while 385 bytes
// come back whole.
TEST(AppairageEntier, PaddingNeverCuts) {
    Octets court(383, 0xFF);
    EXPECT_EQ(AppairageEntier(court).octets(384).size(), 384u);
    EXPECT_EQ(AppairageEntier(court).octets(384).front(), 0x00);
    const Octets long_(385, 0x11);
    EXPECT_EQ(AppairageEntier(long_).octets(384), long_);
    EXPECT_EQ(AppairageEntier().octets(4), (Octets{0, 0, 0, 0}));
}

TEST(AppairageEntier, SumProductAndOrder) {
    // The carry out of a full limb must create a new one: 2^64 − 1 plus 1 is limb 0 followed by
    // limb 1.
    EXPECT_EQ((petit(UINT64_MAX) + petit(1)).mots(), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_TRUE((petit(12345) * AppairageEntier()).estZero());
    EXPECT_FALSE(petit(7) < petit(7));
    const auto donnees = Tests::litDonnees("entiers.json");
    for (const auto& cas : donnees["entiers"]) {
        const AppairageEntier a = entierHex(cas["a"]);
        const AppairageEntier b = entierHex(cas["b"]);
        EXPECT_EQ(a + b, entierHex(cas["somme"])) << cas["a"] << " + " << cas["b"];
        EXPECT_EQ(a * b, entierHex(cas["produit"])) << cas["a"] << " * " << cas["b"];
        EXPECT_EQ(a < b, cas["inferieur"].get<bool>()) << cas["a"] << " < " << cas["b"];
    }
}

// Montgomery reduction needs an odd modulus, to have an inverse modulo the limb base; 0 and 1 are
// refused as well. The last value is 2^64, even although its only set bit lies in the second limb.
TEST(AppairageModule, RefusesModuliWithoutMontgomeryForm) {
    for (std::uint64_t n : {0u, 1u, 2u, 24u})
        EXPECT_FALSE(AppairageModule::depuis(petit(n))) << n;
    EXPECT_TRUE(AppairageModule::depuis(petit(3)));
    EXPECT_FALSE(AppairageModule::depuis(AppairageEntier(hex("010000000000000000"))));
}

// By hand: 5³ = 125 = 5 × 23 + 10, 7 × 9 = 63 = 2 × 23 + 17, and 3 − 5 = −2 becomes 21. Operands
// may exceed the modulus, as 30 does, if they need no more limbs.
TEST(AppairageModule, SmallModulus) {
    const auto m = AppairageModule::depuis(petit(23)).value();
    EXPECT_EQ(m.puissance(petit(5), AppairageEntier()), petit(1));
    EXPECT_EQ(m.puissance(petit(5), petit(3)), petit(10));
    EXPECT_EQ(m.produit(petit(7), petit(9)), petit(17));
    EXPECT_EQ(m.difference(petit(3), petit(5)), petit(21));
    EXPECT_EQ(m.reduit(petit(30)), petit(7));
}

TEST(AppairageModule, OperandLongerThanModulusIsRefused) {
    const auto m = AppairageModule::depuis(petit(23)).value();
    // 2^64 needs two limbs where the modulus has one.
    const AppairageEntier deuxMots = petit(UINT64_MAX) + petit(1);
    EXPECT_THROW(m.reduit(deuxMots), ErreurAirPlay);
    EXPECT_THROW(m.produit(petit(1), deuxMots), ErreurAirPlay);
    EXPECT_THROW(m.puissance(deuxMots, petit(3)), ErreurAirPlay);
    // The base is checked even when a zero exponent would make the result 1 whatever the base.
    EXPECT_THROW(m.puissance(deuxMots, AppairageEntier()), ErreurAirPlay);
}

// Random and edge operands (0, 1, N−1, N, N+1, 2^(64·n)−1, exponents of 0 to 4100 bits) against Python's
// pow(), over the SRP prime, a 3000-bit modulus whose top limb is partly empty, a two-limb and a one-limb
// one.
TEST(AppairageModule, MatchesPythonOnEveryModulus) {
    const auto donnees = Tests::litDonnees("entiers.json");
    for (const auto& module : donnees["modules"]) {
        // `value()` throws if a modulus is refused, so a bad one fails the test instead of being
        // skipped.
        const auto m = AppairageModule::depuis(entierHex(module["modulus"])).value();
        for (const auto& cas : module["cas"]) {
            const std::string op = cas["op"];
            const AppairageEntier a = entierHex(cas["a"]);
            // A reduction has a single operand, so `b` may be absent and is then zero and unused.
            const AppairageEntier b = cas.contains("b") ? entierHex(cas["b"]) : AppairageEntier();
            // An operation with none of the three names is run as a power.
            const AppairageEntier resultat = op == "reduit"       ? m.reduit(a)
                                             : op == "produit"    ? m.produit(a, b)
                                             : op == "difference" ? m.difference(a, b)
                                                                  : m.puissance(a, b);
            EXPECT_EQ(resultat, entierHex(cas["attendu"]))
                << op << " modulo " << module["modulus"].get<std::string>().substr(0, 16)
                << "…, a = " << cas["a"] << (cas.contains("b") ? ", b = " + cas["b"].get<std::string>() : "");
        }
    }
}

} // namespace
} // namespace AuralinAirPlay
