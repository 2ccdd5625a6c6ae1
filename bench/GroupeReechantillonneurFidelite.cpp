// How faithfully the pump's resampler reads a tone at a ratio away from 1, beside libsoxr's variable-rate
// mode
// (`SOXR_HQ | SOXR_VR`) reading the same float tone at the same ratio: one run per rate (44.1 and 48 kHz),
// tone (1 to 20 kHz, at half the full scale) and ratio (±100 and ±1000 ppm), over 131,072 frames. Reports
// SINAD, the tone's power over all else, with the tone fitted to each output (its level, phase and frequency
// free: soxr's delay and the ratio it really reads at are its own), as `sinad_dB` and `sinad_soxr_dB`; for
// ours also against the ideal signal, the tone at the very points read (`sinad_ideal_dB`), and its level
// there (`gain_dB`). Timings mean nothing here.

#include "tests/airplay/Groupe/TonReechantillonne.hpp"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr std::int64_t images = 131072;

struct Ajustement {
    double niveau = 0;
    double sinad = 0;
};

// The sine that best fits `y` near `omega` radians per frame, by least squares: its cosine, sine and offset,
// then its frequency refined by Gauss-Newton steps.
Ajustement ajuste(const std::vector<double>& y, double omega) {
    const auto n = y.size();
    const double milieu = static_cast<double>(n) / 2;
    std::array<double, 3> x{};
    for (int tour = 0; tour < 6; ++tour) {
        const std::size_t m = tour == 0 ? 3 : 4;
        std::array<std::array<double, 4>, 4> a{};
        std::array<double, 4> b{};
        for (std::size_t k = 0; k < n; ++k) {
            const double c = std::cos(omega * static_cast<double>(k));
            const double s = std::sin(omega * static_cast<double>(k));
            const std::array<double, 4> v{c, s, 1,
                                          (static_cast<double>(k) - milieu) * (-x[0] * s + x[1] * c)};
            const double reste = y[k] - (x[0] * c + x[1] * s + x[2]);
            for (std::size_t i = 0; i < m; ++i) {
                b[i] += v[i] * reste;
                for (std::size_t j = 0; j < m; ++j)
                    a[i][j] += v[i] * v[j];
            }
        }
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = i + 1; j < m; ++j) {
                const double q = a[j][i] / a[i][i];
                for (std::size_t k = i; k < m; ++k)
                    a[j][k] -= q * a[i][k];
                b[j] -= q * b[i];
            }
        std::array<double, 4> d{};
        for (auto i = m; i-- > 0;) {
            double s = b[i];
            for (std::size_t k = i + 1; k < m; ++k)
                s -= a[i][k] * d[k];
            d[i] = s / a[i][i];
        }
        for (std::size_t i = 0; i < 3; ++i)
            x[i] += d[i];
        if (m == 4) {
            // The step in frequency was taken about the middle: the phase moves back to frame 0 with it.
            const double decalage = -d[3] * milieu;
            const double c = x[0];
            const double s = x[1];
            x[0] = c * std::cos(decalage) + s * std::sin(decalage);
            x[1] = -c * std::sin(decalage) + s * std::cos(decalage);
            omega += d[3];
        }
    }
    double ton = 0;
    double reste = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double f =
            x[0] * std::cos(omega * static_cast<double>(k)) + x[1] * std::sin(omega * static_cast<double>(k));
        ton += f * f;
        reste += (y[k] - f - x[2]) * (y[k] - f - x[2]);
    }
    return {std::hypot(x[0], x[1]), 10 * std::log10(ton / reste)};
}

// What soxr's variable-rate mode makes of the tone, its first 10,000 frames left out.
std::vector<double> parSoxr(double frequence, double ton, double ecart) {
    const auto entree = static_cast<std::size_t>(static_cast<double>(images + 20000) * (1 + ecart)) + 20000;
    std::vector<float> flux(entree);
    for (std::size_t i = 0; i < entree; ++i)
        flux[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * ton * static_cast<double>(i) / frequence));
    soxr_error_t erreur = nullptr;
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto qualite = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    const auto soxr = soxr_create(1, 1, 1, &erreur, &io, &qualite, nullptr);
    soxr_set_io_ratio(soxr, 1 + ecart, 0);
    std::vector<float> sortie(static_cast<std::size_t>(images) + 10000);
    std::size_t lues = 0;
    std::size_t faites = 0;
    while (faites < sortie.size() && lues < entree) {
        std::size_t pris = 0;
        std::size_t rendus = 0;
        soxr_process(soxr, flux.data() + lues, std::min<std::size_t>(4096, entree - lues), &pris,
                     sortie.data() + faites, sortie.size() - faites, &rendus);
        lues += pris;
        faites += rendus;
    }
    soxr_delete(soxr);
    return {sortie.begin() + 10000, sortie.end()};
}

void Fidelite(benchmark::State& etat) {
    const auto frequence = static_cast<double>(etat.range(0));
    const auto ton = static_cast<double>(etat.range(1));
    const double ecart = static_cast<double>(etat.range(2)) * 1e-6;
    const double omega = 2 * std::numbers::pi * ton * (1 + ecart) / frequence;
    for (auto _ : etat) {
        const auto lu = AuralinTests::reechantillonneTon(frequence, {ton}, ecart, images);
        const auto nous = ajuste({lu.sortie.begin(), lu.sortie.end()}, omega);
        etat.counters["sinad_dB"] = nous.sinad;
        etat.counters["sinad_ideal_dB"] = lu.sinad(0);
        etat.counters["gain_dB"] = 20 * std::log10(nous.niveau / AuralinTests::TonReechantillonne::amplitude);
        etat.counters["sinad_soxr_dB"] = ajuste(parSoxr(frequence, ton, ecart), omega).sinad;
    }
}
BENCHMARK(Fidelite)
    ->ArgNames({"Hz", "ton", "ppm"})
    ->ArgsProduct({{44100, 48000}, {1000, 10000, 15000, 18000, 19000, 20000}, {-1000, -100, 100, 1000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
