#include "airplay/Groupe/GroupeFiltreInterpolation.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace AuralinAirPlay {

namespace {

constexpr std::int64_t largeur = 2 * GroupeFiltreInterpolation::demiLargeur;
// The points tabled between two frames, as a power of two: the phase's high bits pick one. A weight drawn on
// the line between two points misses the sinc's curve: a tone at 20 kHz at 44.1 kHz keeps everything else 128
// dB below it at 1024 points, 119 dB at 512 and 107 dB at 256. The table takes 720 kB.
constexpr int bitsPoints = 10;
constexpr std::int64_t points = std::int64_t{1} << bitsPoints;
constexpr int bitsEntrePoints = 32 - bitsPoints;
// Kaiser's β: over 88 frames, about the one that keeps tones up to 20 kHz at 44.1 kHz furthest above all
// else, 122.5 dB at least (at 19.96 kHz, tones 10 Hz apart); at 12 the window's sidelobes let more of the
// image through (118.2 dB at 19.89 kHz), at 12.9 its wider step from pass to stop reaches the image of 20 kHz
// (120.5 dB).
constexpr double beta = 12.7;

// The modified Bessel function of order 0, by its series, until its terms no longer count in a double (27 of
// them at 12.7): the table then takes about 10 ms to make, once per process, where 60 terms took 18 ms.
double besselI0(double x) {
    const double quart = x * x / 4;
    double somme = 1;
    double terme = 1;
    for (int k = 1; terme > somme * 1e-17; ++k) {
        terme *= quart / (k * k);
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

// The weights of the frames of a window at a point `fraction` of a frame past the last frame of its first
// half.
void poidsAuPoint(double fraction, std::vector<double>& ligne) {
    for (std::int64_t i = 0; i < largeur; ++i)
        ligne[static_cast<std::size_t>(i)] =
            poids(static_cast<double>(i - (GroupeFiltreInterpolation::demiLargeur - 1)) - fraction);
}

// Per point, the weights of the 88 frames, then their steps to the next point's.
const std::vector<float>& table() {
    static const std::vector<float> valeurs = [] {
        std::vector<float> t(static_cast<std::size_t>(points * 2 * largeur));
        std::vector<double> ici(static_cast<std::size_t>(largeur));
        std::vector<double> suivante(static_cast<std::size_t>(largeur));
        poidsAuPoint(0, suivante);
        for (std::int64_t p = 0; p < points; ++p) {
            ici.swap(suivante);
            poidsAuPoint(static_cast<double>(p + 1) / points, suivante);
            float* ligne = t.data() + p * 2 * largeur;
            for (std::int64_t i = 0; i < largeur; ++i) {
                const auto rang = static_cast<std::size_t>(i);
                ligne[i] = static_cast<float>(ici[rang]);
                ligne[largeur + i] = static_cast<float>(suivante[rang] - ici[rang]);
            }
        }
        return t;
    }();
    return valeurs;
}

// The weighting is most of what a following costs, and the shipped build (-O2, for any x86-64) does not
// vectorise it by itself: it runs on GCC's vectors of four floats, or of eight with fused multiply-adds where
// the processor has AVX2 (bench_GroupeReechantillonneur: 0.97 and 0.54 ms per second of 48 kHz stereo).
using Quatre = float __attribute__((vector_size(16)));
using Huit = float __attribute__((vector_size(32)));

// The frame at one point from the window's frames around it, `Vecteur` holding the weights of as many frames:
// each weight drawn once, the tabled one plus `avance` of its step to the next point's, and for stereo spread
// over the left and the right sample of its frame.
template <typename Vecteur, std::int64_t canaux>
[[gnu::always_inline]] inline void pondere(const float* fenetre, const float* poidsPoint, const float* pas,
                                           float avance, float* sortie) noexcept {
    constexpr auto n = static_cast<std::int64_t>(sizeof(Vecteur) / sizeof(float));
    // Eight frames a turn, in as many vectors as that takes, each vector into sums of its own: a sum waits on
    // its last addition, and on four floats two sums took 1.4 ms per second of 48 kHz stereo, four 0.97 ms.
    constexpr std::int64_t parTour = 8 / n;
    static_assert(largeur % 8 == 0);
    // Vectors go by reference: passed by value, eight floats would take another ABI than the callers'.
    const auto charge = [](Vecteur& v, const float* valeurs) noexcept { std::memcpy(&v, valeurs, sizeof v); };
    Vecteur sommes[canaux * parTour]{};
    Vecteur poids, etapes, premiers, suivants;
    for (std::int64_t tour = 0; tour < largeur; tour += 8) {
        for (std::int64_t v = 0; v < parTour; ++v) {
            const auto i = tour + v * n;
            charge(poids, poidsPoint + i);
            charge(etapes, pas + i);
            poids += avance * etapes;
            charge(premiers, fenetre + canaux * i);
            if constexpr (canaux == 1) {
                sommes[v] += poids * premiers;
            } else {
                charge(suivants, fenetre + 2 * i + n);
                if constexpr (n == 4) {
                    sommes[2 * v] += __builtin_shufflevector(poids, poids, 0, 0, 1, 1) * premiers;
                    sommes[2 * v + 1] += __builtin_shufflevector(poids, poids, 2, 2, 3, 3) * suivants;
                } else {
                    sommes[2 * v] += __builtin_shufflevector(poids, poids, 0, 0, 1, 1, 2, 2, 3, 3) * premiers;
                    sommes[2 * v + 1] +=
                        __builtin_shufflevector(poids, poids, 4, 4, 5, 5, 6, 6, 7, 7) * suivants;
                }
            }
        }
    }
    Vecteur somme{};
    for (const auto& partielle : sommes)
        somme += partielle;
    for (std::int64_t c = 0; c < canaux; ++c) {
        float canal = 0;
        for (std::int64_t i = c; i < n; i += canaux)
            canal += somme[i];
        sortie[c] = canal;
    }
}

// The frames at points spread evenly over a block.
template <typename Vecteur, std::int64_t canaux>
[[gnu::always_inline]] inline void interpolePoints(const float* table, const float* fenetre,
                                                   std::int64_t depart, std::int64_t parcours,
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
        const float* ligne = table + static_cast<std::int64_t>(phase >> bitsEntrePoints) * 2 * largeur;
        const float avance =
            static_cast<float>(phase & masque) * (1.0F / static_cast<float>(1U << bitsEntrePoints));
        pondere<Vecteur, canaux>(fenetre +
                                     ((point >> 32) - (GroupeFiltreInterpolation::demiLargeur - 1)) * canaux,
                                 ligne, ligne + largeur, avance, sortie + k * canaux);
        point += pas;
        retenue += reste;
        if (retenue >= images) {
            retenue -= images;
            ++point;
        }
    }
}

template <typename Vecteur>
[[gnu::always_inline]] inline void
interpoleAvec(const float* table, const float* fenetre, std::int64_t depart, std::int64_t parcours,
              std::int64_t images, std::int64_t canaux, float* sortie) noexcept {
    if (canaux == 1)
        interpolePoints<Vecteur, 1>(table, fenetre, depart, parcours, images, sortie);
    else
        interpolePoints<Vecteur, 2>(table, fenetre, depart, parcours, images, sortie);
}

void interpoleParQuatre(const float* table, const float* fenetre, std::int64_t depart, std::int64_t parcours,
                        std::int64_t images, std::int64_t canaux, float* sortie) noexcept {
    interpoleAvec<Quatre>(table, fenetre, depart, parcours, images, canaux, sortie);
}

#if defined(__x86_64__)
[[gnu::target("avx2,fma")]] void interpoleParHuit(const float* table, const float* fenetre,
                                                  std::int64_t depart, std::int64_t parcours,
                                                  std::int64_t images, std::int64_t canaux,
                                                  float* sortie) noexcept {
    interpoleAvec<Huit>(table, fenetre, depart, parcours, images, canaux, sortie);
}
#endif

} // namespace

GroupeFiltreInterpolation::GroupeFiltreInterpolation([[maybe_unused]] Vecteurs vecteurs)
    : table_(table().data()), interpolation_(interpoleParQuatre) {
#if defined(__x86_64__)
    if (vecteurs == Vecteurs::lesPlusLarges && __builtin_cpu_supports("avx2") &&
        __builtin_cpu_supports("fma"))
        interpolation_ = interpoleParHuit;
#endif
}

void GroupeFiltreInterpolation::interpole(const float* fenetre, std::int64_t depart, std::int64_t parcours,
                                          std::int64_t images, std::int64_t canaux,
                                          float* sortie) const noexcept {
    interpolation_(table_, fenetre, depart, parcours, images, canaux, sortie);
}

} // namespace AuralinAirPlay
