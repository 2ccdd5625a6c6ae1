/*
 * Checks that texteHex writes two digits per byte, in lower case unless told otherwise, and that
 * ajouteHex adds to a string without replacing it.
 */
#include "fondation/Hexadecimal.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace Auralin;

TEST(Hexadecimal, deuxChiffresParOctetDansLaCasseDemandee) {
    constexpr std::array<std::uint8_t, 5> octets{0x00, 0x0F, 0xA0, 0x5C, 0xFF};
    EXPECT_EQ(texteHex(octets), "000fa05cff");
    EXPECT_EQ(texteHex(octets, CasseHex::majuscules), "000FA05CFF");
    EXPECT_EQ(texteHex({}), "");

    std::string texte = "0x";
    ajouteHex(texte, std::span(octets).last(1), CasseHex::majuscules);
    EXPECT_EQ(texte, "0xFF");
}
