// How close to its send instant the pump hands each block over, in real time: the pacing error (hand-over
// instant − send instant) over a minute of blocks, its median and 99th percentile, with the machine idle and
// with every core kept busy by spinning threads. The input is fed as the engine's loop feeds it: one block's
// worth of 48 kHz stereo, then a drain.

#include "airplay/Groupe/GroupePompe.hpp"

#include "fondation/Tache.hpp"

#include <asio/io_context.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using namespace std::chrono_literals;

namespace {

constexpr auto duree = 60s;
constexpr std::int64_t imagesParBloc = 383; // 352 frames at 44.1 kHz, as 48 kHz input

std::vector<double> ecartsMicrosecondes() {
    auto horloge = std::make_shared<const HorlogeCommune>();
    GroupePompe pompe(horloge, std::make_unique<AudioProducteurBlocs>(FormatEntree::stereo48k, AudioEncodage::pcm,
                                                                      horloge->rtpAEnvoyer()));
    std::vector<double> ecarts;
    ecarts.reserve(static_cast<std::size_t>(duree / 1s * 126));
    asio::io_context io;
    Auralin::lance(io.get_executor(), [&]() -> asio::awaitable<void> {
        const std::vector<float> entree(2 * imagesParBloc, 0.1F);
        GroupePompe::LivraisonParEncodage mesure = [&](AudioEncodage, const AudioBloc& bloc) {
            const auto ecart = Auralin::HorlogeContinue::now() - horloge->instantEnvoi(bloc.horodatage);
            ecarts.push_back(std::chrono::duration<double, std::micro>(ecart).count());
        };
        pompe.cale();
        const auto fin = Auralin::HorlogeContinue::now() + duree;
        while (Auralin::HorlogeContinue::now() < fin) {
            if (pompe.charge(entree.data(), imagesParBloc)) co_return;
            co_await pompe.ecouleParEncodage(mesure);
        }
    });
    io.run();
    return ecarts;
}

double rang(std::vector<double>& v, double part) {
    const auto n = static_cast<std::size_t>(part * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), v.end());
    return v[n];
}

void BM_PompeEcartDeRythme(benchmark::State& etat) {
    const bool charge = etat.range(0) != 0;
    std::atomic<bool> fin{false};
    std::vector<std::thread> occupants;
    if (charge)
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            occupants.emplace_back([&fin] {
                while (!fin.load(std::memory_order_relaxed)) {
                }
            });
    for (auto _ : etat) {
        auto ecarts = ecartsMicrosecondes();
        etat.counters["blocs"] = static_cast<double>(ecarts.size());
        etat.counters["mediane_us"] = rang(ecarts, 0.5);
        etat.counters["p99_us"] = rang(ecarts, 0.99);
        etat.counters["max_us"] = *std::max_element(ecarts.begin(), ecarts.end());
    }
    fin.store(true);
    for (auto& t : occupants)
        t.join();
}
BENCHMARK(BM_PompeEcartDeRythme)->ArgName("machineChargee")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
