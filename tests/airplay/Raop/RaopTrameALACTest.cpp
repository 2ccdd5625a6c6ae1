/*
 * Checks the uncompressed ALAC frame made from one 1408-byte PCM block. The expected bytes are
 * first set by hand for extreme input, then read from a text file of hex pairs under the root that
 * racine() gives. Both forms of nonCompressee are covered: one returns an optional frame, the
 * other fills a caller's buffer and returns whether it could.
 */
#include "airplay/Raop/RaopTrameALAC.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace AuralinAirPlay;

namespace {

std::string racine() {
    // Without the variable, the data file is looked up from the working directory.
    const char* r = std::getenv("AURALIN_RACINE");
    return r ? r : ".";
}

TEST(RaopTrameALAC, ValeursExtremes) {
    const auto zeros = RaopTrameALAC::nonCompressee(Octets(1408, 0)).value();
    ASSERT_EQ(zeros.size(), RaopTrameALAC::taille);
    // A 23-bit header puts the PCM off byte alignment: its 1408 × 8 = 11264 bits fill bits 23 to
    // 11286, then three set bits close the frame, one in byte 1410 and two in byte 1411.
    Octets attendu(1412, 0);
    attendu[0] = 0x20;
    attendu[2] = 0x02;
    attendu[1410] = 0x01;
    attendu[1411] = 0xC0;
    EXPECT_EQ(zeros, attendu);

    const auto uns = RaopTrameALAC::nonCompressee(Octets(1408, 0xFF)).value();
    attendu.assign(1412, 0xFF);
    attendu[0] = 0x20;
    attendu[1] = 0x00;
    // The last bit of byte 2 is already the first PCM bit, hence 0x03 here and 0x02 for zeros.
    attendu[2] = 0x03;
    attendu[1411] = 0xC0;
    EXPECT_EQ(uns, attendu);
}

TEST(RaopTrameALAC, RefuseToutAutreTaille) {
    for (const std::size_t taille : {0, 1407, 1409, 1412})
        EXPECT_EQ(RaopTrameALAC::nonCompressee(Octets(taille, 0)), std::nullopt) << taille;
    // One byte short: the call must fail before it writes anything.
    Octets petit(RaopTrameALAC::taille - 1, 0xAA);
    EXPECT_FALSE(RaopTrameALAC::nonCompressee(Octets(1408, 0), petit));
    EXPECT_EQ(petit, Octets(RaopTrameALAC::taille - 1, 0xAA));
}

// Blocks and frames from an independent bit writer (ecris_trames_alac.py), the last two bytes included.
TEST(RaopTrameALAC, CommeUnEcrivainDeBitsIndependant) {
    std::ifstream fichier(racine() + "/tests/airplay/Raop/donnees/trames_alac.txt");
    ASSERT_TRUE(fichier) << "donnees/trames_alac.txt introuvable";
    std::string entree, sortie;
    int lignes = 0;
    while (fichier >> entree >> sortie) {
        SCOPED_TRACE(++lignes);
        const auto pcm = octetsDepuisHex(entree).value();
        const auto attendue = octetsDepuisHex(sortie).value();
        EXPECT_EQ(RaopTrameALAC::nonCompressee(pcm), attendue);
        // The audio path's form writes the same bytes into the caller's buffer, leaving what follows alone.
        Octets tampon(RaopTrameALAC::taille + 4, 0x5A);
        ASSERT_TRUE(RaopTrameALAC::nonCompressee(pcm, tampon));
        EXPECT_EQ(Octets(tampon.begin(), tampon.begin() + RaopTrameALAC::taille), attendue);
        EXPECT_EQ(Octets(tampon.end() - 4, tampon.end()), Octets(4, 0x5A));
    }
    // Without this count, an empty or truncated data file would pass unnoticed.
    EXPECT_EQ(lignes, 12);
}

} // namespace
