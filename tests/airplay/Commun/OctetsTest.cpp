/*
 * Checks how integers and hexadecimal text turn into bytes and back, then how LecteurOctets walks
 * through a message. The free functions work at a given position and return no value when a read
 * does not fit, so a caller can test the result. The reader keeps its own position and throws
 * messageIllisible instead, leaving that position where it was. Byte order is passed on every call
 * that handles an integer, hence the short names for the two orders.
 */
#include "airplay/Commun/Octets.hpp"
#include "airplay/Commun/LecteurOctets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr auto gros = OrdreOctets::grosBoutiste;
constexpr auto petit = OrdreOctets::petitBoutiste;

template <typename T> Octets ajoute(T valeur, OrdreOctets ordre) {
    // The leading 0xEE shows that bytes are added at the end: had the call overwritten or cleared
    // the buffer, dropping the first byte would leave the wrong result.
    Octets donnee{0xEE}; // appended after what is there
    AuralinAirPlay::ajoute(donnee, valeur, ordre);
    return Octets(donnee.begin() + 1, donnee.end());
}

TEST(Octets, ordreDesOctetsDansLesDeuxSens) {
    struct Cas {
        Octets ecrits;
        Octets attendus;
        std::function<bool(OctetsVue)> relu; // reading the bytes back gives the value again
    };
    // Signed values cover the sign bit: -2 is FF FE in big-endian, and the smallest 32-bit value
    // ends in 80 in little-endian. The single byte is written in one order and read in the other,
    // since order means nothing there.
    const std::vector<Cas> cas{
        {ajoute<std::uint16_t>(0x1234, gros),
         {0x12, 0x34},
         [](OctetsVue o) { return lit<std::uint16_t>(o, 0, gros) == 0x1234; }},
        {ajoute<std::uint16_t>(0x1234, petit),
         {0x34, 0x12},
         [](OctetsVue o) { return lit<std::uint16_t>(o, 0, petit) == 0x1234; }},
        {ajoute<std::uint64_t>(0x0102030405060708, gros),
         {1, 2, 3, 4, 5, 6, 7, 8},
         [](OctetsVue o) { return lit<std::uint64_t>(o, 0, gros) == 0x0102030405060708; }},
        {ajoute<std::uint64_t>(0x0102030405060708, petit),
         {8, 7, 6, 5, 4, 3, 2, 1},
         [](OctetsVue o) { return lit<std::uint64_t>(o, 0, petit) == 0x0102030405060708; }},
        {ajoute<std::int16_t>(-2, gros),
         {0xFF, 0xFE},
         [](OctetsVue o) { return lit<std::int16_t>(o, 0, gros) == -2; }},
        {ajoute<std::int32_t>(std::numeric_limits<std::int32_t>::min(), petit),
         {0, 0, 0, 0x80},
         [](OctetsVue o) {
             return lit<std::int32_t>(o, 0, petit) == std::numeric_limits<std::int32_t>::min();
         }},
        {ajoute<std::uint8_t>(0xAB, petit),
         {0xAB},
         [](OctetsVue o) { return lit<std::uint8_t>(o, 0, gros) == 0xAB; }},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        EXPECT_EQ(cas[i].ecrits, cas[i].attendus) << i;
        // Reads the expected bytes and not the written ones, so matching mistakes in writing and
        // reading cannot cancel out.
        EXPECT_TRUE(cas[i].relu(cas[i].attendus)) << i;
    }
}

TEST(Octets, lectureAUnePositionHorsDuTamponNeDonneRien) {
    const Octets huit{0, 0, 1, 0, 0, 0, 0, 9};
    // Bytes 0, 0, 1, 0 make 1 * 256; the last four, 0, 0, 0, 9, make 9.
    EXPECT_EQ(lit<std::uint32_t>(huit, 0, gros), 256u);
    EXPECT_EQ(lit<std::uint32_t>(huit, 4, gros), 9u); // exactly W bytes before the end
    EXPECT_EQ(lit<std::uint32_t>(huit, 5, gros), std::nullopt);
    EXPECT_EQ(lit<std::uint32_t>(huit, -1, gros), std::nullopt);
    EXPECT_EQ(lit<std::uint32_t>(huit, 9, gros), std::nullopt);
    // Adding the width to this position would overflow, and the read must still yield no value.
    EXPECT_EQ(lit<std::uint32_t>(huit, std::numeric_limits<std::ptrdiff_t>::max(), gros), std::nullopt);
    EXPECT_EQ(lit<std::uint8_t>(OctetsVue(), 0, gros), std::nullopt);
}

TEST(Octets, unMorceauCompteSesPositionsDepuisSonPremierOctet) {
    Octets grand(112);
    // Each byte holds its own index, so a value read shows where it came from: position 0 of the
    // slice gives 100 and 101.
    std::iota(grand.begin(), grand.end(), 0);
    const auto morceau = std::span(grand).subspan(100);
    EXPECT_EQ(lit<std::uint16_t>(morceau, 0, gros), 100 * 256 + 101);
    // Position 8 of the slice is byte 108 of the whole. The write replaces bytes 108 to 111,
    // leaving 107 as it was and the size unchanged.
    ecrit<std::uint32_t>(morceau, 8, 0xA1B2C3D4, gros);
    EXPECT_EQ(grand.size(), 112u);
    EXPECT_EQ(Octets(grand.begin() + 107, grand.end()), (Octets{107, 0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(Octets, texteHexadecimal) {
    // Blank text is valid and gives zero bytes, while no value means the text was refused, either
    // for an odd number of digits or for a foreign character such as a separator.
    const std::vector<std::pair<std::string, std::optional<Octets>>> cas{
        {"0A 0b\n0c", Octets{0x0A, 0x0B, 0x0C}},
        {"\t0a0B\r\n", Octets{0x0A, 0x0B}},
        {"0\u00A0A", Octets{0x0A}}, // white space is dropped wherever it stands, even inside a pair
        {"ff\u3000FF\u2029", Octets{0xFF, 0xFF}}, // Unicode blanks as well
        {"", Octets{}},
        {" \n ", Octets{}},
        {"abc", std::nullopt},
        {"0g", std::nullopt},
        {"0x10", std::nullopt},
        {"0a:0b", std::nullopt},
        {"0a-0b", std::nullopt},
        {"\uFF10\uFF21", std::nullopt}, // full-width digits are not hexadecimal
        {"0a\u200B0b", std::nullopt},   // a zero-width space is not white space
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(octetsDepuisHex(texte), attendu) << texte;
}

TEST(Octets, apercuHexadecimal) {
    const auto suite = [](std::size_t n) {
        Octets donnee(n);
        std::iota(donnee.begin(), donnee.end(), 0);
        return donnee;
    };
    EXPECT_EQ(hexAbrege(Octets{0x01, 0xAB, 0xFF}), "01abff (3 octets)");
    EXPECT_EQ(hexAbrege(Octets{}), " (0 octets)");
    // The default limit is 32 bytes: at 32 the text is whole, and at 33 an ellipsis replaces the
    // rest. The count in brackets is that of the full data.
    EXPECT_EQ(hexAbrege(suite(32)),
              "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f (32 octets)");
    EXPECT_EQ(hexAbrege(suite(33)),
              "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f… (33 octets)");
    // With a limit of zero no byte is shown, but the ellipsis and the count remain.
    EXPECT_EQ(hexAbrege(suite(5), 0), "… (5 octets)");
    EXPECT_EQ(hexAbrege(suite(5), 2), "0001… (5 octets)");
}

// Runs a read that should fail and returns its message. The fallback text matches no expected
// message, so a read that wrongly succeeds fails the comparison; an exception of another type is
// not caught here.
std::string echec(const std::function<void()>& lecture) {
    try {
        lecture();
    } catch (const ErreurAirPlay& erreur) {
        EXPECT_EQ(erreur.cas(), ErreurAirPlay::Cas::messageIllisible);
        return erreur.texte();
    }
    return "pas d'erreur";
}

TEST(LecteurOctets, litDeboutEnBoutEtRefuseUnMessageTropCourtSansAvancer) {
    LecteurOctets lecteur(Octets{0x01, 0x02, 0x03});
    EXPECT_EQ(lecteur.lit<std::uint16_t>(gros), 0x0102);
    EXPECT_EQ(lecteur.position(), 2u);
    EXPECT_EQ(lecteur.restant(), 1u);
    EXPECT_FALSE(lecteur.estFini());

    // Two bytes are asked for at position 2 with one left. Each refusal below quotes the same
    // position, which shows that the one before it did not advance the reader.
    EXPECT_EQ(echec([&] { lecteur.lit<std::uint16_t>(gros); }),
              "message trop court : 2 octets attendus à la position 2, 1 restants");
    EXPECT_EQ(echec([&] { lecteur.litOctets(2); }),
              "message trop court : 2 octets attendus à la position 2, 1 restants");
    // A negative skip is refused like a read that is too long, so it cannot move the reader
    // backwards.
    EXPECT_EQ(echec([&] { lecteur.saute(-1); }),
              "message trop court : -1 octets attendus à la position 2, 1 restants");
    EXPECT_EQ(lecteur.position(), 2u);

    EXPECT_EQ(lecteur.litReste(), Octets{0x03});
    EXPECT_TRUE(lecteur.estFini());
    // At the end, asking for the rest or for zero bytes gives an empty result and not an error.
    EXPECT_EQ(lecteur.litReste(), Octets{});
    EXPECT_EQ(lecteur.litOctets(0), Octets{});

    // The reader keeps its own copy: a copy of the reader reads on from the same place.
    LecteurOctets huit(Octets{1, 2, 3, 4, 5, 6, 7, 8});
    huit.saute(6);
    auto copie = huit;
    EXPECT_EQ(echec([&] { copie.lit<std::uint32_t>(petit); }),
              "message trop court : 4 octets attendus à la position 6, 2 restants");
    // The refused four-byte read left the copy at position 6, so bytes 7 and 8 are still there and
    // give 0x0807 in little-endian. The original does not move with its copy.
    EXPECT_EQ(copie.lit<std::uint16_t>(petit), 0x0807);
    EXPECT_EQ(huit.position(), 6u);
}

} // namespace
