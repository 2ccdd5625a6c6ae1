/*
 * Checks the TLV8 codec used for pairing bodies: an ordered list of typed values is written as
 * items of one type byte, one length byte and at most 255 value bytes, then read back. Long values
 * are split on writing and joined on reading, and the tests fix when two items belong together.
 * The remaining tests cover lookups by type, the readable summary, and the errors and limits that
 * apply to a received body.
 */
#include "airplay/Appairage/AppairageTLV8.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <gtest/gtest.h>

namespace AuralinAirPlay {
namespace {

using G = AppairageTLV8::Genre;

// Values wrap after 255, so the pattern repeats every 256 bytes. That period differs from the
// 255-byte item size, which makes a lost or misplaced fragment visible in the joined value.
Octets suite(std::size_t n, std::uint8_t depart = 0) {
    Octets octets(n);
    for (std::size_t i = 0; i < n; ++i)
        octets[i] = static_cast<std::uint8_t>(depart + i);
    return octets;
}

TEST(AppairageTLV8, LongValuesSplitInto255ByteItemsAndJoinBack) {
    const Octets cle = suite(384);
    const AppairageTLV8 liste{{G::seqNo, {3}}, {G::publicKey, cle}, {G::proof, {}}};
    const Octets corps = liste.encode();
    // The 384-byte key becomes 255 + 129 bytes, each part with its own two-byte header. The first
    // key item starts at 3, the second at 3 + 257 = 260, and the empty proof at 260 + 131 = 391,
    // for 393 bytes in total.
    ASSERT_EQ(corps.size(), 3u + 2 + 255 + 2 + 129 + 2);
    EXPECT_EQ((Octets{corps[3], corps[4]}), (Octets{3, 255}));
    EXPECT_EQ((Octets{corps[260], corps[261]}), (Octets{3, 129}));
    EXPECT_EQ((Octets{corps[391], corps[392]}), (Octets{4, 0}));
    EXPECT_EQ(AppairageTLV8::decode(corps), liste);

    // A value of exactly 510 bytes is two full items; a following empty item of its type joins it.
    const Octets deuxPleins = AppairageTLV8{{G::salt, suite(510)}}.encode();
    // Two items of 2 + 255 bytes: the encoder adds no empty item to mark the end of a value that
    // fills its last item.
    EXPECT_EQ(deuxPleins.size(), 514u);
    Octets avecVide = deuxPleins;
    avecVide.insert(avecVide.end(), {2, 0});
    const auto relu = AppairageTLV8::decode(avecVide);
    ASSERT_EQ(relu.elements().size(), 1u);
    EXPECT_EQ(relu.valeur(G::salt), suite(510));
}

// The length of the previous item decides: 255 means that the value may continue, anything shorter
// closes it. Two values of the same type in a row thus stay distinct as long as the first ends
// with a short item.
TEST(AppairageTLV8, FragmentsJoinOnlyAfterAFullItemOfTheSameType) {
    Octets corps;
    // The length is written on one byte, so n must not exceed 255.
    auto item = [&](std::uint8_t type, std::size_t n) {
        corps.push_back(type);
        corps.push_back(static_cast<std::uint8_t>(n));
        const Octets valeur(n, type);
        corps.insert(corps.end(), valeur.begin(), valeur.end());
    };
    item(5, 255), item(5, 255), item(5, 10); // one 520-byte element
    item(1, 255), item(2, 4);                // a full item followed by another type stays as it is
    item(2, 3);                              // after a short item, the same type starts a new element
    item(0x0D, 1);                           // types outside Genre survive
    const auto liste = AppairageTLV8::decode(corps);
    ASSERT_EQ(liste.elements().size(), 5u);
    EXPECT_EQ(liste.elements()[0].valeur.size(), 520u);
    EXPECT_EQ(liste.elements()[1].valeur.size(), 255u);
    EXPECT_EQ(liste.elements()[2].valeur.size(), 4u);
    EXPECT_EQ(liste.elements()[3].valeur.size(), 3u);
    EXPECT_EQ(liste.elements()[4].type, 0x0D);
    EXPECT_EQ(liste.valeur(G::salt)->size(), 4u); // the first occurrence
    // Encoding restores the same bytes because 520 splits again into 255, 255 and 10, and the
    // order and the unnamed type were kept.
    EXPECT_EQ(liste.encode(), corps);
}

TEST(AppairageTLV8, TruncatedBodiesFailWithTheReadersError) {
    // An empty body is a valid empty list, not a truncated one.
    EXPECT_TRUE(AppairageTLV8::decode({}).elements().empty());
    EXPECT_EQ(AppairageTLV8::decode(Octets{0x06, 0x01, 0x02}).octet(G::seqNo), 2);
    // The three cuts fall after the type, after a length of 5 with no value behind it, and inside
    // the second item, which announces 2 bytes and holds one. A complete first item does not save
    // the body.
    for (const Octets& corps :
         {Octets{0x06}, Octets{0x06, 0x05}, Octets{0x06, 0x01, 0x02, 0x03, 0x02, 0xAA}}) {
        try {
            AppairageTLV8::decode(corps);
            ADD_FAILURE() << corps.size() << " octets décodés";
        } catch (const ErreurAirPlay& e) {
            EXPECT_EQ(e.cas(), ErreurAirPlay::Cas::messageIllisible);
            EXPECT_TRUE(e.texte().starts_with("message trop court : ")) << e.texte();
        }
    }
}

TEST(AppairageTLV8, Lookups) {
    AppairageTLV8 liste;
    liste.ajoute(G::method, 0);
    liste.ajoute(G::seqNo, 1);
    liste.ajoute(G::flags, 0x10);
    EXPECT_EQ(liste.encode(), (Octets{0, 1, 0, 6, 1, 1, 19, 1, 0x10}));
    EXPECT_EQ(liste.octet(G::flags), 0x10);
    EXPECT_FALSE(liste.octet(G::error));
    EXPECT_FALSE(liste.valeur(G::salt));
    // A single-byte lookup needs a value of exactly one byte: {2, 0} is not shortened to 2, and an
    // empty value does not count as 0.
    EXPECT_FALSE((AppairageTLV8{{G::seqNo, {2, 0}}}.octet(G::seqNo)));
    EXPECT_FALSE((AppairageTLV8{{G::seqNo, {}}}.octet(G::seqNo)));
}

TEST(AppairageTLV8, GenreFromRawByte) {
    for (unsigned brut = 0; brut < 256; ++brut) {
        // Bytes outside this set have no Genre, yet decoding keeps their elements under the raw
        // type.
        const bool nomme = brut <= 8 || brut == 10 || brut == 17 || brut == 19;
        const auto genre = AppairageTLV8::genreDepuisBrut(static_cast<std::uint8_t>(brut));
        EXPECT_EQ(genre.has_value(), nomme) << brut;
        if (genre) {
            EXPECT_EQ(static_cast<unsigned>(*genre), brut);
        }
    }
}

TEST(AppairageTLV8, Summary) {
    struct Cas {
        AppairageTLV8 liste;
        std::string attendu;
    };
    // Numeric types are read in little-endian order, so {0x2C, 0x01} gives 0x012C = 300, and an
    // empty value reads as 0. A three-byte error shows its size instead of a number. Salts, keys,
    // proofs and other data show their size, never their content.
    const Cas table[] = {
        {{}, ""},
        {{{G::method, {0}}, {G::seqNo, {1}}, {G::flags, {0x10}}}, "Method=0, SeqNo=1, Flags=16"},
        {{{G::seqNo, {2}}, {G::error, {2}}}, "SeqNo=2, Error=2 (Authentication)"},
        {{{G::seqNo, {2}}, {G::salt, Octets(16)}, {G::publicKey, Octets(384)}},
         "SeqNo=2, Salt=16 octets, PublicKey=384 octets"},
        {{{G::flags, {0x10, 0x00}}}, "Flags=16"},
        {{{G::backOff, {0x2C, 0x01}}}, "BackOff=300"},
        {{{G::seqNo, {}}}, "SeqNo=0"},
        {{{G::error, {9}}}, "Error=9 (inconnue)"},
        // 0x0102 must not be mistaken for the name of 2.
        {{{G::error, {0x02, 0x01}}}, "Error=258 (inconnue)"},
        {{{G::error, {3, 0, 0}}}, "Error=3 octets"},
        {{{G::proof, {1}}, {G::encryptedData, {}}, {G::identifier, {1, 2}}},
         "Proof=1 octets, EncryptedData=0 octets, "
         "Identifier=2 octets"},
        {{{G::signature, {1}}, {G::name, {1}}}, "Signature=1 octets, Name=1 octets"},
    };
    for (const Cas& cas : table)
        EXPECT_EQ(cas.liste.resume(), cas.attendu);
    EXPECT_EQ(AppairageTLV8::decode(Octets{0x0D, 3, 1, 2, 3}).resume(), "0x0D=3 octets");
}

// A peer's body decodes to a bounded list, and its summary (which goes into logs and error texts) stays short
// however many elements the list holds.
TEST(AppairageTLV8, BodiesOfManyItemsAreBounded) {
    // Each item takes two bytes and has an empty value, so a small body reaches the element limit.
    // The full summary would need 15 characters per element, about 3,800 in all, well past the
    // preview length.
    Octets corps;
    for (std::size_t i = 0; i < AppairageTLV8::elementsMax; ++i)
        corps.insert(corps.end(), {static_cast<std::uint8_t>(i % 2 ? 0x0D : 0x0E), 0});
    const AppairageTLV8 liste = AppairageTLV8::decode(corps);
    EXPECT_EQ(liste.elements().size(), AppairageTLV8::elementsMax);
    const std::string resume = liste.resume();
    EXPECT_EQ(resume.substr(0, 31), "0x0E=0 octets, 0x0D=0 octets, 0");
    EXPECT_LE(resume.size(), Utf8::longueurApercu + std::string("…").size());
    EXPECT_TRUE(resume.ends_with("…"));

    // One element above the limit turns the accepted body into a refused one.
    corps.insert(corps.end(), {0x0D, 0});
    EXPECT_THROW(AppairageTLV8::decode(corps), ErreurAirPlay);
    try {
        // 16 KiB of zeros read as 8,192 empty items of type 0. They do not join, because only a
        // full item can continue, so the element limit applies.
        AppairageTLV8::decode(Octets(16 * 1024, 0));
        ADD_FAILURE();
    } catch (const ErreurAirPlay& e) {
        EXPECT_EQ(e, ErreurAirPlay::messageIllisible("message TLV8 de plus de 256 éléments"));
    }
}

} // namespace
} // namespace AuralinAirPlay
