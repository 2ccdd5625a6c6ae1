/*
 * Pins down the text form of numbers and the strict reading of them. Each table pairs an input
 * with its exact expected text, so a change of notation, rounding or padding shows up as a failing
 * row.
 */
#include "fondation/Nombres.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace Auralin;

namespace {

TEST(Nombres, texteDoubleCommeSwiftLeDonne) {
    // The rows sit on both sides of each switch of notation: 0.0001 is written out but 0.00001
    // becomes 1e-05, and the next double above 2^53 takes an exponent.
    const std::vector<std::pair<double, std::string>> cas{
        {7999, "7999.0"},
        {0.5, "0.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"}, // 2^53, the last one written out
        {9007199254740994.0, "9.007199254740994e+15"},
        {1e16, "1e+16"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.5e-7, "-1.5e-07"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [valeur, texte] : cas)
        EXPECT_EQ(texteDouble(valeur), texte);
}

TEST(Nombres, texteFixeCommePrintf) {
    // Columns are value, minimum width, decimals and text. The width pads on the left and never
    // cuts.
    const std::vector<std::tuple<double, int, int, std::string>> cas{
        {0, 9, 3, "    0.000"},
        {75.5, 9, 3, "   75.500"},
        {123456.789, 9, 3, "123456.789"}, // wider than nine: written whole
        {0.0005, 9, 3, "    0.001"},
        {-0.0, 6, 1, "  -0.0"},
        {2.5, 1, 0, "2"}, // ties to even, as printf
    };
    for (const auto& [valeur, largeur, decimales, texte] : cas)
        EXPECT_EQ(texteFixe(valeur, largeur, decimales), texte);
}

TEST(Nombres, lecturesStrictes) {
    EXPECT_EQ(entierDepuisTexte("-42"), -42);
    EXPECT_EQ(texteEntier(-42), "-42");
    // Strict means the whole text must be the number: spaces, a plus sign or a fraction refuse it,
    // and so do twenty nines, which overflow 64 bits.
    for (const auto* texte : {"", " 1", "1 ", "+1", "1.0", "0x10", "99999999999999999999"})
        EXPECT_EQ(entierDepuisTexte(texte), std::nullopt) << texte;
    EXPECT_EQ(doubleDepuisTexte("0.5"), 0.5);
    for (const auto* texte : {"", "0,5", "0.5 ", "abc"})
        EXPECT_EQ(doubleDepuisTexte(texte), std::nullopt) << texte;
}

} // namespace
