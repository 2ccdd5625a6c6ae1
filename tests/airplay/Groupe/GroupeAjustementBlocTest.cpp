#include "airplay/Groupe/GroupeAjustementBloc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace AuralinAirPlay;

namespace {

// A stereo ramp: frame i holds i on the left and -i on the right, so that every frame tells where it came
// from.
std::vector<float> rampe(std::int64_t images, std::int64_t devant = 0) {
    std::vector<float> donnees(static_cast<std::size_t>((images + devant) * 2), -1000.0f);
    for (std::int64_t i = 0; i < images; ++i) {
        donnees[static_cast<std::size_t>((devant + i) * 2)] = static_cast<float>(i);
        donnees[static_cast<std::size_t>((devant + i) * 2 + 1)] = -static_cast<float>(i);
    }
    return donnees;
}

// Frames added are the mean of the two they go between, spread through the block and never at its ends; the
// input is moved in place from where it was read, ahead of the block's start, without overwriting itself.
TEST(GroupeAjustementBloc, EtirerInsereDesMoyennesEspacees) {
    struct Cas {
        std::int64_t images;
        std::int64_t ajout;
        std::vector<float> gauche;
    };
    for (const auto& c : {Cas{6, 1, {0, 1, 2, 2.5f, 3, 4, 5}}, Cas{6, 2, {0, 1, 1.5f, 2, 3, 3.5f, 4, 5}},
                          Cas{4, 3, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3}}}) {
        SCOPED_TRACE(c.ajout);
        auto donnees = rampe(c.images, c.ajout);
        etireBloc(donnees.data(), c.images, c.ajout, 2);
        for (std::size_t i = 0; i < c.gauche.size(); ++i) {
            EXPECT_EQ(donnees[i * 2], c.gauche[i]) << i;
            EXPECT_EQ(donnees[i * 2 + 1], -c.gauche[i]) << i;
        }
    }
}

// Frames removed leave their neighbours side by side, spread through the block, its first frame kept.
TEST(GroupeAjustementBloc, ResserrerRetireDesImagesEspacees) {
    struct Cas {
        std::int64_t images;
        std::int64_t retrait;
        std::vector<float> gauche;
    };
    for (const auto& c : {Cas{6, 1, {0, 1, 2, 4, 5}}, Cas{8, 3, {0, 1, 3, 5, 7}}, Cas{3, 2, {0}}}) {
        SCOPED_TRACE(c.retrait);
        auto donnees = rampe(c.images);
        resserreBloc(donnees.data(), c.images, c.retrait, 2);
        for (std::size_t i = 0; i < c.gauche.size(); ++i) {
            EXPECT_EQ(donnees[i * 2], c.gauche[i]) << i;
            EXPECT_EQ(donnees[i * 2 + 1], -c.gauche[i]) << i;
        }
    }
}

} // namespace
