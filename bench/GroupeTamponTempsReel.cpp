// The ring's writer runs on the capture's real-time thread every IO cycle: its cost per 10 ms of 48 kHz stereo
// (480 frames) must be a few hundred nanoseconds at most, a copy and a handful of atomics.

#include "airplay/Groupe/GroupeTamponTempsReel.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr std::int64_t dixMs = 480;

void BM_TamponEcritDixMs(benchmark::State& etat) {
    GroupeTamponTempsReel tampon;
    tampon.prepare(2);
    const std::vector<float> entree(2 * dixMs, 0.5F);
    for (auto _ : etat) {
        benchmark::DoNotOptimize(tampon.ecrit(entree.data(), dixMs));
        // The reader's share, so that the ring never fills: one store.
        tampon.saute(dixMs);
    }
    etat.SetBytesProcessed(etat.iterations() * dixMs * 2 * static_cast<std::int64_t>(sizeof(float)));
}
BENCHMARK(BM_TamponEcritDixMs);

// For scale: the same 3840 bytes copied alone.
void BM_CopieSeuleDixMs(benchmark::State& etat) {
    const std::vector<float> entree(2 * dixMs, 0.5F);
    std::vector<float> sortie(2 * dixMs);
    for (auto _ : etat) {
        std::copy(entree.begin(), entree.end(), sortie.begin());
        benchmark::DoNotOptimize(sortie.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopieSeuleDixMs);

} // namespace
