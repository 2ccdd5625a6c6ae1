/*
 * Checks a channel that cuts a byte stream into encrypted frames and rebuilds it at the other end.
 * A frame is a two-byte little-endian length, the ciphertext and a 16-byte tag, so 18 bytes more
 * than its text. Each direction has its own key and frame counter. The tests go from known bytes
 * and frame sizes to partial deliveries, then to frames that must be refused.
 */
#include "airplay/Appairage/AppairageCanalChiffre.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

using namespace AuralinAirPlay;

namespace {

// Throws `chiffrement` with this text.
auto refuse(std::string texte) {
    return testing::Throws<ErreurAirPlay>(testing::Eq(ErreurAirPlay::chiffrement(std::move(texte))));
}

// 32 consecutive byte values from `premier`: cle(0) is 0 to 31 and cle(100) is 100 to 131, so the
// two directions differ.
CleSymetrique cle(std::uint8_t premier) {
    Octets octets(32);
    std::iota(octets.begin(), octets.end(), premier);
    return CleSymetrique(octets);
}

// Values go 3, 10, 17… modulo 256, so neighbouring bytes differ and a lost or shifted one shows.
Octets motif(std::size_t n) {
    Octets o(n);
    for (std::size_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return o;
}

// The views may point at temporaries such as `motif(10)`, which live until the caller's full
// expression ends.
Octets concatene(std::initializer_list<OctetsVue> morceaux) {
    Octets tout;
    for (auto m : morceaux)
        tout.insert(tout.end(), m.begin(), m.end());
    return tout;
}

// The two ends of one channel: what `emetteur` writes, `recepteur` reads.
struct Paire {
    AppairageCanalChiffre emetteur{cle(0), cle(100)};
    AppairageCanalChiffre recepteur{cle(100), cle(0)};
};

// A frame as a peer would send it, whatever its size, sealed with the key that cle(0) gives.
Octets trame(std::uint64_t compteur, OctetsVue clair) {
    // Sealed without the channel, so a test can choose a counter out of sequence or a size that
    // `chiffre` would split.
    ChaCha20Poly1305 scelleur(cle(0).octets(), ChaCha20Poly1305::Sens::scellement);
    Octets t(clair.size() + 18);
    ecrit(std::span(t), 0, static_cast<std::uint16_t>(clair.size()), OrdreOctets::petitBoutiste);
    const std::span<std::uint8_t> vue(t);
    EXPECT_TRUE(scelleur.scelle(ChaCha20Poly1305::nonce(compteur), vue.first(2), clair,
                                vue.subspan(2, clair.size()), vue.last<16>()));
    return t;
}

// Frames made by an independent implementation (Python's cryptography) with the key 00 01 … 1f: the
// length prefix is the additional data, the nonce 4 zero bytes and the little-endian frame counter.
TEST(AppairageCanalChiffre, TramesIdentiquesACellesDUneAutreImplementation) {
    const Octets attendu =
        *octetsDepuisHex("140057e81678e2a8f5f139410e35fc136116d681feff2d806f72ceaf15a45056c1381dec9e"
                         "d90200925d6f1e1f95a442c2b90ffa74a7a1343e46");
    const std::string_view ligne = "OPTIONS * RTSP/1.0\r\n";
    // The same key both ways lets one channel read back its own frames; sending and receiving
    // still count separately.
    AppairageCanalChiffre canal(cle(0), cle(0));
    const Octets t0 = canal.chiffre(Octets(ligne.begin(), ligne.end()));
    const Octets t1 = canal.chiffre(Octets{'\r', '\n'});
    EXPECT_EQ(concatene({t0, t1}), attendu);
    EXPECT_EQ(canal.compteurSortant(), 2u);

    const Octets clair = canal.dechiffre(attendu);
    EXPECT_EQ(std::string(clair.begin(), clair.end()), "OPTIONS * RTSP/1.0\r\n\r\n");
    EXPECT_EQ(canal.compteurEntrant(), 2u);
}

TEST(AppairageCanalChiffre, DecoupageEnTramesDe1024OctetsAuPlus) {
    struct Cas {
        std::size_t clair;
        std::vector<std::size_t> trames;
    };
    // No text gives no frame; 3000 bytes are cut into 1024 + 1024 + 952, hence 1042, 1042 and 970
    // bytes on the wire.
    for (const Cas& c :
         {Cas{0, {}}, Cas{1, {19}}, Cas{1024, {1042}}, Cas{1025, {1042, 19}}, Cas{3000, {1042, 1042, 970}}}) {
        SCOPED_TRACE(c.clair);
        Paire p;
        const Octets clair = motif(c.clair);
        const Octets fil = p.emetteur.chiffre(clair);
        EXPECT_EQ(p.emetteur.compteurSortant(), c.trames.size());
        std::size_t position = 0;
        for (std::size_t taille : c.trames) {
            EXPECT_EQ(
                *lit<std::uint16_t>(fil, static_cast<std::ptrdiff_t>(position), OrdreOctets::petitBoutiste),
                taille - 18);
            position += taille;
        }
        EXPECT_EQ(position, fil.size());
        EXPECT_EQ(p.recepteur.dechiffre(fil), clair);
        EXPECT_EQ(p.recepteur.compteurEntrant(), c.trames.size());
    }
}

TEST(AppairageCanalChiffre, UneTrameLivreeOctetParOctet) {
    Paire p;
    const Octets clair = motif(40);
    const Octets fil = p.emetteur.chiffre(clair);
    // The frame takes 58 bytes: the first 57 give nothing and the last one releases the whole
    // text.
    for (std::size_t i = 0; i + 1 < fil.size(); ++i)
        EXPECT_TRUE(p.recepteur.dechiffre(OctetsVue(fil).subspan(i, 1)).empty());
    EXPECT_EQ(p.recepteur.dechiffre(OctetsVue(fil).last(1)), clair);
    EXPECT_EQ(p.recepteur.octetsEnAttente(), 0u);
}

TEST(AppairageCanalChiffre, DeuxTramesEtLeDebutDUneTroisiemeDansUnMorceau) {
    Paire p;
    const Octets a = p.emetteur.chiffre(motif(10));
    const Octets b = p.emetteur.chiffre(motif(20));
    const Octets c = p.emetteur.chiffre(motif(30));
    // Frames of 28 and 38 bytes are complete, while 5 of the third one's 48 bytes wait for the
    // rest.
    const Octets morceau = concatene({a, b, OctetsVue(c).first(5)});
    EXPECT_EQ(p.recepteur.dechiffre(morceau), concatene({motif(10), motif(20)}));
    EXPECT_EQ(p.recepteur.octetsEnAttente(), 5u);
    EXPECT_EQ(p.recepteur.dechiffre(OctetsVue(c).subspan(5)), motif(30));
}

// The 1024-byte limit applies to sending only: a received frame may be longer. An empty frame adds
// no text but still advances the counter.
TEST(AppairageCanalChiffre, TramesRecuesDePlusDe1024OctetsEtTrameVide) {
    AppairageCanalChiffre canal(cle(50), cle(0));
    const Octets grande = motif(2000);
    EXPECT_EQ(canal.dechiffre(concatene({trame(0, grande), trame(1, {})})), grande);
    EXPECT_EQ(canal.compteurEntrant(), 2u);
}

TEST(AppairageCanalChiffre, UneTrameRefuseeResteEnAttenteEtLesPrecedentesSontAcquises) {
    AppairageCanalChiffre canal(cle(50), cle(0));
    const Octets bonne = trame(0, motif(8));
    // Sealed with counter 2 where the channel expects 1, so the nonce differs and the tag cannot
    // match. Its 27 bytes stay in the buffer and the counter stays at 1.
    const Octets horsSequence = trame(2, motif(9));
    EXPECT_THAT(
        [&] {
            canal.dechiffre(concatene({bonne, horsSequence}));
        },
        refuse("trame 1 refusée (9 octets) : étiquette fausse"));
    EXPECT_EQ(canal.compteurEntrant(), 1u);
    EXPECT_EQ(canal.octetsEnAttente(), horsSequence.size());
    // Whatever follows, the refused frame is at the front and is refused again.
    EXPECT_THAT([&] { canal.dechiffre(trame(1, motif(9))); },
                refuse("trame 1 refusée (9 octets) : étiquette fausse"));
}

TEST(AppairageCanalChiffre, UnBitChangeFaitEchouerLaTrameOuLaLaisseEnAttente) {
    const Octets fil = trame(0, motif(6));
    for (std::size_t bit = 0; bit < fil.size() * 8; ++bit) {
        SCOPED_TRACE(bit);
        Octets altere = fil;
        altere[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        // A new channel for each bit, since a refused frame would stay at the front and spoil the
        // next case.
        AppairageCanalChiffre canal(cle(50), cle(0));
        // These 16 bits are the length, here 6. Flipping bit 0 announces 7, so 25 bytes are
        // awaited and only 24 came; flipping bit 1 announces 4, so a 22-byte frame is tried and
        // its tag fails.
        if (bit < 16) {
            // A changed length either announces more bytes than came, or a shorter frame whose tag is wrong.
            try {
                EXPECT_TRUE(canal.dechiffre(altere).empty());
                EXPECT_EQ(canal.octetsEnAttente(), altere.size());
            } catch (const ErreurAirPlay& e) {
                EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::chiffrement);
            }
        } else {
            EXPECT_THROW(canal.dechiffre(altere), ErreurAirPlay);
        }
    }
}

// A 16-byte key is accepted at construction and refused when the first frame is sealed. Empty text
// makes no frame, so it still succeeds.
TEST(AppairageCanalChiffre, UneCleRefuseeFaitEchouerLeChiffrement) {
    AppairageCanalChiffre canal(CleSymetrique(Octets(16, 1)), cle(0));
    EXPECT_THAT([&] { canal.chiffre(motif(3)); }, refuse("chiffrement de la trame 0 impossible"));
    EXPECT_TRUE(canal.chiffre({}).empty());
}

} // namespace
