// What following the input's pace costs the pump itself: its resampler making blocks of 48 kHz float stereo
// (383 frames, the input's side of 352 at 44.1 kHz) out of the ring, as a copy at a ratio of 1 (the pump's
// path whenever it follows nothing) and through the band-limited interpolation at 200 ppm and at its bound of
// 0.1 %, in seconds of audio per second of CPU; and the interpolation alone at 0.1 % on each width of vectors
// it may run on, four floats (every x86-64) and the processor's widest (eight with AVX2). The producers' own
// conversion of the same audio is in bench/AudioProducteurBlocs (SoxrSeul, ProducteurPCM): the ratio between
// them is what a following adds to the engine's audio work. Repeatable under callgrind
// (`--toggle-collect='*Reechantillonne*'`).

#include "airplay/Groupe/GroupeReechantillonneur.hpp"
#include "bench/SignalBalaye.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr std::int64_t tailleBloc = 383;
constexpr std::int64_t blocsParSeconde = 48000 / tailleBloc;

void Reechantillonne(benchmark::State& etat) {
    const double ecart = static_cast<double>(etat.range(0)) * 1e-6;
    const auto& signal = signalBalaye();
    const auto images = static_cast<std::int64_t>(signal.size() / 2);
    GroupeTamponTempsReel tampon;
    tampon.prepare(2);
    GroupeReechantillonneur reechantillonneur(2, tailleBloc);
    float somme = 0;
    std::int64_t ecrites = 0;
    for (auto _ : etat) {
        // The capture's side, out of the time measured: a second of input and a little more.
        etat.PauseTiming();
        while (tampon.disponibles() < images + 2 * tailleBloc) {
            const auto depuis = ecrites % (images - tailleBloc);
            ecrites += tampon.ecrit(signal.data() + 2 * depuis, tailleBloc);
        }
        etat.ResumeTiming();
        for (std::int64_t b = 0; b < blocsParSeconde; ++b) {
            const auto bloc = reechantillonneur.produis(tampon, tailleBloc, ecart);
            somme += bloc.donnees[tailleBloc - 1];
        }
    }
    benchmark::DoNotOptimize(somme);
    etat.counters["audio_s_par_cpu_s"] =
        benchmark::Counter(static_cast<double>(etat.iterations() * blocsParSeconde * tailleBloc) / 48000,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(Reechantillonne)->ArgName("ecart_ppm")->Arg(0)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void Interpole(benchmark::State& etat) {
    using Vecteurs = GroupeFiltreInterpolation::Vecteurs;
    GroupeFiltreInterpolation filtre(etat.range(0) == 4 ? Vecteurs::deQuatre : Vecteurs::lesPlusLarges);
    constexpr std::int64_t demi = GroupeFiltreInterpolation::demiLargeur;
    constexpr std::int64_t parcours = tailleBloc * (std::int64_t{1} << 32) * 1001 / 1000;
    const auto& signal = signalBalaye();
    std::vector<float> sortie(2 * tailleBloc);
    for (auto _ : etat) {
        // A second of blocks read along the signal, each from a point a little further between two frames.
        for (std::int64_t b = 0; b < blocsParSeconde; ++b) {
            const auto depart = (demi - 1 + b * 64) * (std::int64_t{1} << 32) + b * (std::int64_t{1} << 26);
            filtre.interpole(signal.data(), depart, parcours, tailleBloc, 2, sortie.data());
            benchmark::DoNotOptimize(sortie.data());
        }
    }
    etat.counters["audio_s_par_cpu_s"] =
        benchmark::Counter(static_cast<double>(etat.iterations() * blocsParSeconde * tailleBloc) / 48000,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(Interpole)->ArgName("flottants")->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
