#include "airplay/Groupe/GroupeFiltreInterpolation.hpp"

#include <cmath>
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

// Per point, the weights of the 32 frames, then their steps to the next point's.
const std::vector<float>& table() {
    static const std::vector<float> valeurs = [] {
        std::vector<float> t(static_cast<std::size_t>(points * 2 * largeur));
        for (std::int64_t p = 0; p < points; ++p) {
            const double fraction = static_cast<double>(p) / points;
            const double suivante = static_cast<double>(p + 1) / points;
            float* ligne = t.data() + p * 2 * largeur;
            for (std::int64_t i = 0; i < largeur; ++i) {
                const double rang = static_cast<double>(i - (GroupeFiltreInterpolation::demiLargeur - 1));
                ligne[i] = static_cast<float>(poids(rang - fraction));
                ligne[largeur + i] = static_cast<float>(poids(rang - suivante) - poids(rang - fraction));
            }
        }
        return t;
    }();
    return valeurs;
}

// Partial sums kept apart, eight per channel: the compiler can then run them side by side.
constexpr std::int64_t voies = 8;

template <std::int64_t canaux>
void pondere(const float* fenetre, const float* poidsPoint, const float* pas, float avance,
             float* sortie) noexcept {
    float w[largeur];
    for (std::int64_t i = 0; i < largeur; ++i)
        w[i] = poidsPoint[i] + avance * pas[i];
    float sommes[canaux][voies] = {};
    for (std::int64_t i = 0; i < largeur; i += voies)
        for (std::int64_t v = 0; v < voies; ++v)
            for (std::int64_t c = 0; c < canaux; ++c)
                sommes[c][v] += w[i + v] * fenetre[(i + v) * canaux + c];
    for (std::int64_t c = 0; c < canaux; ++c) {
        float somme = 0;
        for (std::int64_t v = 0; v < voies; ++v)
            somme += sommes[c][v];
        sortie[c] = somme;
    }
}

} // namespace

void GroupeFiltreInterpolation::prepare() {
    table();
}

void GroupeFiltreInterpolation::interpole(const float* fenetre, std::uint32_t phase, std::int64_t canaux,
                                          float* sortie) noexcept {
    const float* ligne = table().data() + static_cast<std::int64_t>(phase >> bitsEntrePoints) * 2 * largeur;
    constexpr std::uint32_t masque = (std::uint32_t{1} << bitsEntrePoints) - 1;
    const float avance =
        static_cast<float>(phase & masque) * (1.0F / static_cast<float>(1U << bitsEntrePoints));
    if (canaux == 1)
        pondere<1>(fenetre, ligne, ligne + largeur, avance, sortie);
    else
        pondere<2>(fenetre, ligne, ligne + largeur, avance, sortie);
}

} // namespace AuralinAirPlay
