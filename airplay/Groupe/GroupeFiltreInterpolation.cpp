#include "airplay/Groupe/GroupeFiltreInterpolation.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace AuralinAirPlay {

namespace {

constexpr std::int64_t largeur = 2 * GroupeFiltreInterpolation::demiLargeur;
// The points tabled between two frames, as a power of two: the phase's high bits pick one.
constexpr int bitsPoints = 8;
constexpr std::int64_t points = std::int64_t{1} << bitsPoints;
constexpr int bitsEntrePoints = 32 - bitsPoints;
// Kaiser's β: over 32 frames, tones come out with their distortion 110–120 dB down, and the band flat to
// within 0.05 dB up to 0.42 of the rate (18.5 kHz at 44.1 kHz), 0.5 dB down at 0.44 between two frames.
constexpr double beta = 10;

// The modified Bessel function of order 0, by its series.
double besselI0(double x) {
    double somme = 1;
    double terme = 1;
    for (int k = 1; k < 60; ++k) {
        terme *= (x / (2 * k)) * (x / (2 * k));
        somme += terme;
    }
    return somme;
}

// The weight of a frame `distance` frames from the point (negative before it): exactly 1 at the point and 0
// on every other frame, so that a point on a frame gives that frame bit for bit.
double poids(double distance) {
    if (distance == 0) return 1;
    if (distance == std::round(distance)) return 0;
    const double relative = distance / GroupeFiltreInterpolation::demiLargeur;
    if (std::abs(relative) >= 1) return 0;
    const double fenetre = besselI0(beta * std::sqrt(1 - relative * relative)) / besselI0(beta);
    return std::sin(std::numbers::pi * distance) / (std::numbers::pi * distance) * fenetre;
}

// Per point, the weights of the 32 frames, then their steps to the next point's, each written twice: once
// for the left sample of a stereo frame and once for the right, so that a stereo window and its weights run
// side by side.
const std::vector<float>& table() {
    static const std::vector<float> valeurs = [] {
        std::vector<float> t(static_cast<std::size_t>(points * 4 * largeur));
        for (std::int64_t p = 0; p < points; ++p) {
            const double fraction = static_cast<double>(p) / points;
            const double suivante = static_cast<double>(p + 1) / points;
            float* ligne = t.data() + p * 4 * largeur;
            for (std::int64_t i = 0; i < largeur; ++i) {
                const double rang = static_cast<double>(i - (GroupeFiltreInterpolation::demiLargeur - 1));
                const auto w = static_cast<float>(poids(rang - fraction));
                const auto pas = static_cast<float>(poids(rang - suivante) - poids(rang - fraction));
                ligne[2 * i] = ligne[2 * i + 1] = w;
                ligne[2 * largeur + 2 * i] = ligne[2 * largeur + 2 * i + 1] = pas;
            }
        }
        return t;
    }();
    return valeurs;
}

// Four floats handled as one: the shipped build (-O2) does not vectorise the weighting by itself, and it is
// most of what a following costs.
using Quatre = float __attribute__((vector_size(16)));

Quatre quatre(const float* valeurs) noexcept {
    Quatre q;
    std::memcpy(&q, valeurs, sizeof q);
    return q;
}

// A stereo frame from the 64 samples of the window, four partial sums apart.
void pondereStereo(const float* fenetre, const float* poidsPoint, const float* pas, float avance,
                   float* sortie) noexcept {
    Quatre a{}, b{}, c{}, d{};
    for (std::int64_t i = 0; i < 2 * largeur; i += 16) {
        a += (quatre(poidsPoint + i) + avance * quatre(pas + i)) * quatre(fenetre + i);
        b += (quatre(poidsPoint + i + 4) + avance * quatre(pas + i + 4)) * quatre(fenetre + i + 4);
        c += (quatre(poidsPoint + i + 8) + avance * quatre(pas + i + 8)) * quatre(fenetre + i + 8);
        d += (quatre(poidsPoint + i + 12) + avance * quatre(pas + i + 12)) * quatre(fenetre + i + 12);
    }
    const Quatre somme = (a + b) + (c + d);
    sortie[0] = somme[0] + somme[2];
    sortie[1] = somme[1] + somme[3];
}

void pondereMono(const float* fenetre, const float* poidsPoint, const float* pas, float avance,
                 float* sortie) noexcept {
    float somme = 0;
    for (std::int64_t i = 0; i < largeur; ++i)
        somme += (poidsPoint[2 * i] + avance * pas[2 * i]) * fenetre[i];
    sortie[0] = somme;
}

// The frames at points spread evenly over a block, with `pondere` for the channels.
template <std::int64_t canaux, auto pondere>
void interpolePoints(const float* table, const float* fenetre, std::int64_t depart, std::int64_t parcours,
                     std::int64_t images, float* sortie) noexcept {
    // The k-th point stands at depart + k * parcours / images, rounded down: stepped by the quotient, the
    // remainder carried over, without a division per frame.
    const std::int64_t pas = parcours / images;
    const std::int64_t reste = parcours % images;
    std::int64_t point = depart;
    std::int64_t retenue = 0;
    constexpr std::uint32_t masque = (std::uint32_t{1} << bitsEntrePoints) - 1;
    for (std::int64_t k = 0; k < images; ++k) {
        const auto phase = static_cast<std::uint32_t>(point);
        const float* ligne = table + static_cast<std::int64_t>(phase >> bitsEntrePoints) * 4 * largeur;
        const float avance =
            static_cast<float>(phase & masque) * (1.0F / static_cast<float>(1U << bitsEntrePoints));
        pondere(fenetre + ((point >> 32) - (GroupeFiltreInterpolation::demiLargeur - 1)) * canaux, ligne,
                ligne + 2 * largeur, avance, sortie + k * canaux);
        point += pas;
        retenue += reste;
        if (retenue >= images) {
            retenue -= images;
            ++point;
        }
    }
}

} // namespace

GroupeFiltreInterpolation::GroupeFiltreInterpolation() : table_(table().data()) {}

void GroupeFiltreInterpolation::interpole(const float* fenetre, std::int64_t depart, std::int64_t parcours,
                                          std::int64_t images, std::int64_t canaux,
                                          float* sortie) const noexcept {
    if (canaux == 1)
        interpolePoints<1, pondereMono>(table_, fenetre, depart, parcours, images, sortie);
    else
        interpolePoints<2, pondereStereo>(table_, fenetre, depart, parcours, images, sortie);
}

} // namespace AuralinAirPlay
