/*
 * Checks the ChaCha20-Poly1305 wrapper against the published RFC vector, then against itself. A
 * context is built for one direction, sealing or opening, and takes a nonce on each call, so it
 * can serve many messages. Sealing answers with a boolean; opening tells success, a wrong tag and
 * an unusable context apart. Output goes into buffers that the caller has already sized, with the
 * tag kept separate from the ciphertext.
 */
#include "airplay/Commun/ChaCha20Poly1305.hpp"
#include "tests/commun/OctetsTexte.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string_view>

using namespace AuralinAirPlay;
using AuralinTests::octets;
using Sens = ChaCha20Poly1305::Sens;
using Ouverture = ChaCha20Poly1305::Ouverture;

namespace {

// Meant for well-formed literals: octetsDepuisHex gives no value for bad text, and the result is
// dereferenced directly.
Octets hex(std::string_view texte) {
    return *octetsDepuisHex(texte);
}

// RFC 8439, section 2.8.2.
struct VecteurRFC {
    // Thirty-two consecutive bytes, 0x80 to 0x9F.
    Octets cle = [] {
        Octets k(32);
        std::iota(k.begin(), k.end(), std::uint8_t{0x80});
        return k;
    }();
    // Written out in full because it starts with 07, while the nonce made from a counter starts
    // with four zeros.
    ChaCha20Poly1305::Nonce nonce{0x07, 0x00, 0x00, 0x00, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
    Octets aad = hex("50515253c0c1c2c3c4c5c6c7");
    Octets clair =
        octets("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
               "sunscreen would be it.");
    Octets chiffre = hex("d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d6"
                         "3dbea45e8ca9671282fafb69da92728b1a71de0a9e060b2905d6a5b67ecd3b36"
                         "92ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
                         "3ff4def08e4b7a9de576d26586cec64b6116");
    Octets etiquette = hex("1ae10b594f09e26a7e902ecbd0600691");
};

struct Scelle {
    Octets chiffre;
    std::array<std::uint8_t, 16> etiquette{};
};

Scelle scelle(ChaCha20Poly1305& s, const ChaCha20Poly1305::Nonce& n, OctetsVue aad, OctetsVue clair) {
    // The ciphertext is as long as the clear text, so the buffer takes that size before the call
    // writes into it.
    Scelle r{Octets(clair.size()), {}};
    EXPECT_TRUE(s.scelle(n, aad, clair, r.chiffre, r.etiquette));
    return r;
}

TEST(ChaCha20Poly1305, VecteurDeLaRFC8439) {
    const VecteurRFC v;
    ChaCha20Poly1305 scelleur(v.cle, Sens::scellement);
    const auto r = scelle(scelleur, v.nonce, v.aad, v.clair);
    EXPECT_EQ(r.chiffre, v.chiffre);
    EXPECT_EQ(Octets(r.etiquette.begin(), r.etiquette.end()), v.etiquette);

    ChaCha20Poly1305 ouvreur(v.cle, Sens::ouverture);
    Octets clair(v.chiffre.size());
    // The tag parameter has a fixed extent, so the vector is converted explicitly and must hold
    // exactly 16 bytes.
    ASSERT_EQ(ouvreur.ouvre(v.nonce, v.aad, v.chiffre, std::span<const std::uint8_t, 16>(v.etiquette), clair),
              Ouverture::reussie);
    EXPECT_EQ(clair, v.clair);
}

// The context is set up once and only re-initialised with each nonce: every call must give what a fresh
// context gives, including after a refused tag.
TEST(ChaCha20Poly1305, UnContexteReutiliseDonneCeQueDonneUnContexteNeuf) {
    const VecteurRFC v;
    ChaCha20Poly1305 reutilise(v.cle, Sens::scellement);
    ChaCha20Poly1305 ouvreur(v.cle, Sens::ouverture);
    // Counter 0 comes back after 1 so that anything left over from an earlier message would show.
    // The last value fills all 64 bits of the counter.
    for (std::uint64_t compteur : {0ULL, 1ULL, 0ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        SCOPED_TRACE(compteur);
        const auto n = ChaCha20Poly1305::nonce(compteur);
        // Lengths are 0, 700, 0 and 0 bytes: 2^64 - 1 is a multiple of three, so the last message
        // is empty too.
        const Octets clair(static_cast<std::size_t>(compteur % 3) * 700, 0x5A);
        const auto r = scelle(reutilise, n, v.aad, clair);
        ChaCha20Poly1305 neuf(v.cle, Sens::scellement);
        const auto attendu = scelle(neuf, n, v.aad, clair);
        EXPECT_EQ(r.chiffre, attendu.chiffre);
        EXPECT_EQ(r.etiquette, attendu.etiquette);

        auto fausse = r.etiquette;
        // The refused tag comes before the right one on the same opener, which shows that a
        // refusal does not spoil the next opening.
        fausse[15] ^= 0x80;
        Octets sortie(clair.size());
        EXPECT_EQ(ouvreur.ouvre(n, v.aad, r.chiffre, fausse, sortie), Ouverture::etiquetteFausse);
        EXPECT_EQ(ouvreur.ouvre(n, v.aad, r.chiffre, r.etiquette, sortie), Ouverture::reussie);
        EXPECT_EQ(sortie, clair);
    }
}

TEST(ChaCha20Poly1305, LaNonceEstQuatreZerosPuisLeCompteurPetitBoutiste) {
    // The low byte 0x08 comes first, straight after the four zeros.
    const ChaCha20Poly1305::Nonce attendue{0, 0, 0, 0, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(ChaCha20Poly1305::nonce(0x0102030405060708ULL), attendue);
}

TEST(ChaCha20Poly1305, ToutChangementDesDonneesAuthentifieesEstRefuse) {
    const VecteurRFC v;
    ChaCha20Poly1305 ouvreur(v.cle, Sens::ouverture);
    const std::span<const std::uint8_t, 16> etiquette(v.etiquette);
    Octets clair(v.chiffre.size());
    auto aad = v.aad;
    // Each attempt changes one thing and keeps the rest of the vector intact: a bit of the
    // associated data, a bit of the last ciphertext byte, then the nonce.
    aad[0] ^= 1;
    EXPECT_EQ(ouvreur.ouvre(v.nonce, aad, v.chiffre, etiquette, clair), Ouverture::etiquetteFausse);
    auto chiffre = v.chiffre;
    chiffre.back() ^= 1;
    EXPECT_EQ(ouvreur.ouvre(v.nonce, v.aad, chiffre, etiquette, clair), Ouverture::etiquetteFausse);
    EXPECT_EQ(ouvreur.ouvre(ChaCha20Poly1305::nonce(0), v.aad, v.chiffre, etiquette, clair),
              Ouverture::etiquetteFausse);
}

TEST(ChaCha20Poly1305, UneCleDeMauvaiseTailleOuUnMauvaisSensEstRefuse) {
    const VecteurRFC v;
    const Octets courte(31, 1);
    // Building a context with a 31-byte key does not throw. The failure appears on use, as false
    // when sealing and as `refusee` when opening, which is distinct from a wrong tag.
    ChaCha20Poly1305 scelleur(courte, Sens::scellement);
    Octets chiffre(v.clair.size());
    std::array<std::uint8_t, 16> etiquette{};
    EXPECT_FALSE(scelleur.scelle(v.nonce, v.aad, v.clair, chiffre, etiquette));
    ChaCha20Poly1305 ouvreur(courte, Sens::ouverture);
    EXPECT_EQ(ouvreur.ouvre(v.nonce, v.aad, chiffre, etiquette, chiffre), Ouverture::refusee);

    // The key is valid this time, so the refusal comes from the direction alone.
    ChaCha20Poly1305 ouvreurSeul(v.cle, Sens::ouverture);
    EXPECT_FALSE(ouvreurSeul.scelle(v.nonce, v.aad, v.clair, chiffre, etiquette));
}

TEST(ChaCha20Poly1305, UnMessageVideNeDonneQueLEtiquette) {
    const VecteurRFC v;
    ChaCha20Poly1305 scelleur(v.cle, Sens::scellement);
    ChaCha20Poly1305 ouvreur(v.cle, Sens::ouverture);
    const auto r = scelle(scelleur, ChaCha20Poly1305::nonce(3), {}, {});
    EXPECT_TRUE(r.chiffre.empty());
    Octets clair;
    // Even with no data at all the tag depends on the nonce: counter 3 opens it and counter 4 does
    // not.
    EXPECT_EQ(ouvreur.ouvre(ChaCha20Poly1305::nonce(3), {}, {}, r.etiquette, clair), Ouverture::reussie);
    EXPECT_EQ(ouvreur.ouvre(ChaCha20Poly1305::nonce(4), {}, {}, r.etiquette, clair),
              Ouverture::etiquetteFausse);
}

} // namespace
