#include "app/Panneau/MoyenneVive.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace Auralin;

namespace {

using Pixels = std::array<std::uint8_t, 1024>;

void pose(Pixels& pixels, int indice, std::uint8_t r, std::uint8_t v, std::uint8_t b, std::uint8_t a = 255) {
    pixels[indice * 4] = r;
    pixels[indice * 4 + 1] = v;
    pixels[indice * 4 + 2] = b;
    pixels[indice * 4 + 3] = a;
}

TEST(MoyenneVive, lesPixelsTransparentsNeComptentPas) {
    Pixels pixels{};
    EXPECT_EQ(moyenneVive(pixels), std::nullopt);
    for (int i = 0; i < 256; ++i)
        pose(pixels, i, 100, 0, 0, 127); // alpha 127/255 ≤ 0.5
    EXPECT_EQ(moyenneVive(pixels), std::nullopt);
    // Premultiplied: a half-transparent red (alpha 128) is pure red once undone.
    pose(pixels, 3, 128, 0, 0, 128);
    const auto rouge = moyenneVive(pixels);
    ASSERT_TRUE(rouge);
    EXPECT_NEAR(rouge->rouge, 1, 1e-9);
    EXPECT_EQ(rouge->vert, 0);
    EXPECT_EQ(rouge->opacite, 1);
}

TEST(MoyenneVive, uneImageGriseDonneSaMoyenneEntiere) {
    Pixels pixels{};
    pose(pixels, 0, 0, 0, 0);      // black: vividness 0, counted
    pose(pixels, 1, 200, 200, 200);
    pose(pixels, 2, 100, 120, 110); // vividness 20/255, below 0.15
    const auto couleur = moyenneVive(pixels);
    ASSERT_TRUE(couleur);
    EXPECT_NEAR(couleur->rouge, 300 / 255.0 / 3, 1e-9);
    EXPECT_NEAR(couleur->vert, 320 / 255.0 / 3, 1e-9);
}

TEST(MoyenneVive, leHuitiemeLePlusVifDonneLaTeinte) {
    // 200 opaque pixels: 25 vivid blue ones (vividness 0.6) and 175 greys: the mean of the 25 blues.
    Pixels pixels{};
    for (int i = 0; i < 200; ++i) {
        if (i % 8 == 5)
            pose(pixels, i, 0, 51, 204); // vividness 0.8 − 0.2
        else
            pose(pixels, i, 90, 90, 90);
    }
    const auto bleu = moyenneVive(pixels);
    ASSERT_TRUE(bleu);
    EXPECT_NEAR(bleu->rouge, 0, 1e-9);
    EXPECT_NEAR(bleu->vert, 0.2, 1e-9);
    EXPECT_NEAR(bleu->bleu, 0.8, 1e-9);

    // 7 pixels, the most vivid just above the 0.15 threshold: that single pixel. Equal vividness keeps
    // memory order, so the first of two equals wins.
    Pixels sept{};
    for (int i = 0; i < 5; ++i)
        pose(sept, i, 128, 128, 128);
    pose(sept, 5, 51, 90, 51); // vividness (90 − 51) / 255, just above 0.15
    pose(sept, 6, 51, 51, 90);
    const auto seul = moyenneVive(sept);
    ASSERT_TRUE(seul);
    EXPECT_NEAR(seul->vert, 90 / 255.0, 1e-9);
    EXPECT_NEAR(seul->bleu, 51 / 255.0, 1e-9);
}

} // namespace
