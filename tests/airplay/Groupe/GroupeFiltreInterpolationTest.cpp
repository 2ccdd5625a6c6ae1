#include "airplay/Groupe/GroupeFiltreInterpolation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace AuralinAirPlay;
using Vecteurs = GroupeFiltreInterpolation::Vecteurs;

namespace {

constexpr std::int64_t demi = GroupeFiltreInterpolation::demiLargeur;
constexpr std::int64_t uneImage = std::int64_t{1} << 32;

std::vector<float> interpole(Vecteurs vecteurs, const std::vector<float>& fenetre, std::int64_t depart,
                             std::int64_t parcours, std::int64_t images, std::int64_t canaux) {
    std::vector<float> sortie(static_cast<std::size_t>(images * canaux));
    GroupeFiltreInterpolation(vecteurs).interpole(fenetre.data(), depart, parcours, images, canaux,
                                                  sortie.data());
    return sortie;
}

// The weighting runs on eight floats where the processor has AVX2 and on four elsewhere, each channel count
// its own way: both give the same frames to the float's rounding, on noise read at points anywhere between
// two frames (0.1 % apart from one frame's width, from 0.37 of a frame on), and at points on frames both give
// those frames bit for bit, as the copy resumed after a following does.
TEST(GroupeFiltreInterpolation, QuatreOuHuitFlottantsDonnentLesMemesImages) {
    std::mt19937 generateur(60);
    std::uniform_real_distribution<float> tirage(-1, 1);
    constexpr std::int64_t images = 200;
    for (const std::int64_t canaux : {1, 2}) {
        std::vector<float> fenetre(static_cast<std::size_t>((images + 3 * demi) * canaux));
        for (auto& echantillon : fenetre)
            echantillon = tirage(generateur);

        const auto depart = (demi - 1) * uneImage + uneImage * 37 / 100;
        const auto parcours = images * uneImage + images * uneImage / 1000;
        const auto larges = interpole(Vecteurs::lesPlusLarges, fenetre, depart, parcours, images, canaux);
        const auto quatre = interpole(Vecteurs::deQuatre, fenetre, depart, parcours, images, canaux);
        for (std::size_t i = 0; i < larges.size(); ++i)
            ASSERT_NEAR(larges[i], quatre[i], 1e-5) << canaux << " canaux, échantillon " << i;

        for (const auto vecteurs : {Vecteurs::lesPlusLarges, Vecteurs::deQuatre}) {
            const auto surLesImages =
                interpole(vecteurs, fenetre, (demi - 1) * uneImage, images * uneImage, images, canaux);
            const std::vector<float> attendues(fenetre.begin() + (demi - 1) * canaux,
                                               fenetre.begin() + (demi - 1 + images) * canaux);
            EXPECT_EQ(surLesImages, attendues) << canaux << " canaux";
        }
    }
}

} // namespace
