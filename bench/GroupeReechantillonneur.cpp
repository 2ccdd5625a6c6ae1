// What following the input's pace costs the pump itself: its resampler making blocks of 48 kHz float stereo
// (383 frames, the input's side of 352 at 44.1 kHz) out of the ring, as a copy at a ratio of 1 (the pump's
// path whenever it follows nothing) and through the band-limited interpolation at 200 ppm and at its bound of
// 0.1 %, in seconds of audio per second of CPU. The producers' own conversion of the same audio is in
// bench/AudioProducteurBlocs (SoxrSeul, ProducteurPCM): the ratio between them is what a following adds to
// the engine's audio work. Repeatable under callgrind (`--toggle-collect='*Reechantillonne*'`).

#include "airplay/Groupe/GroupeReechantillonneur.hpp"
#include "bench/SignalBalaye.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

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

} // namespace
