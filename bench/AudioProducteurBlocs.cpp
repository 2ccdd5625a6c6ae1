// How fast 48 kHz stereo float audio becomes blocks, in seconds of audio per second of CPU, through the block
// producer (PCM and ALAC) and through the two libraries alone, so that the cost of our layer shows as the
// ratio between them. Input comes in 10 ms runs, as a capture hands it over. The producer's runs and the
// encoder alone also count the allocations made per block once they are set up, the libraries' included.

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "bench/CompteurAllocations.hpp"
#include "bench/SignalBalaye.hpp"

#include <benchmark/benchmark.h>
#include <soxr.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr double taux = 48000;
constexpr std::int64_t imagesParRun = 480;
constexpr std::int64_t runs = 100; // one second of audio per iteration

const std::vector<float>& uneSeconde() { return signalBalaye(); }

void compteSecondesAudio(benchmark::State& etat, double secondesParIteration = 1) {
    etat.counters["audio_s_par_cpu_s"] = benchmark::Counter(
        secondesParIteration * static_cast<double>(etat.iterations()), benchmark::Counter::kIsRate);
}

void Producteur(benchmark::State& etat, AudioEncodage encodage) {
    AudioProducteurBlocs producteur({.frequence = taux, .canaux = 2}, encodage, 0);
    const auto& signal = uneSeconde();
    std::int64_t octets = 0;
    std::int64_t blocs = 0;
    auto recois = [&](const AudioBloc& bloc) {
        octets += static_cast<std::int64_t>(bloc.charge.size());
        ++blocs;
    };
    const std::int64_t allocationsAvant = allocations.load();
    for (auto _ : etat) {
        for (std::int64_t r = 0; r < runs; ++r)
            if (producteur.encode(signal.data() + 2 * r * imagesParRun, imagesParRun, recois)) etat.SkipWithError("échec");
    }
    benchmark::DoNotOptimize(octets);
    etat.counters["allocations_par_bloc"] =
        static_cast<double>(allocations.load() - allocationsAvant) / static_cast<double>(std::max<std::int64_t>(blocs, 1));
    compteSecondesAudio(etat);
}

void ProducteurPCM(benchmark::State& etat) { Producteur(etat, AudioEncodage::pcm); }
void ProducteurALAC(benchmark::State& etat) { Producteur(etat, AudioEncodage::alac); }

// libsoxr alone, set up as the converter sets it up, into a buffer as large as the producer's.
void SoxrSeul(benchmark::State& etat) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t qualite = soxr_quality_spec(SOXR_HQ, 0);
    soxr_t soxr = soxr_create(taux, 44100, 2, nullptr, &io, &qualite, nullptr);
    std::vector<std::int16_t> sortie(2 * 2816);
    const auto& signal = uneSeconde();
    for (auto _ : etat) {
        for (std::int64_t r = 0; r < runs; ++r) {
            std::size_t produites = 0;
            soxr_process(soxr, signal.data() + 2 * r * imagesParRun, imagesParRun, nullptr, sortie.data(), 2816, &produites);
            benchmark::DoNotOptimize(sortie.data());
        }
    }
    soxr_delete(soxr);
    compteSecondesAudio(etat);
}

// libavcodec's ALAC encoder alone on 44.1 kHz 16-bit audio, in 352-frame frames.
void ALACSeul(benchmark::State& etat) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    AVCodecContext* contexte = avcodec_alloc_context3(codec);
    contexte->sample_fmt = AV_SAMPLE_FMT_S16P;
    contexte->sample_rate = 44100;
    av_channel_layout_default(&contexte->ch_layout, 2);
    avcodec_open2(contexte, codec, nullptr);
    contexte->frame_size = 352;
    AVFrame* trame = av_frame_alloc();
    trame->format = AV_SAMPLE_FMT_S16P;
    trame->nb_samples = 352;
    av_channel_layout_copy(&trame->ch_layout, &contexte->ch_layout);
    av_frame_get_buffer(trame, 0);
    AVPacket* paquet = av_packet_alloc();
    const auto& signal = uneSeconde();
    constexpr int trames = 44100 / 352;
    const std::int64_t allocationsAvant = allocations.load();
    for (auto _ : etat) {
        for (int t = 0; t < trames; ++t) {
            av_frame_make_writable(trame);
            for (int canal = 0; canal < 2; ++canal) {
                auto* plan = reinterpret_cast<std::int16_t*>(trame->extended_data[canal]);
                for (int i = 0; i < 352; ++i)
                    plan[i] = static_cast<std::int16_t>(32767 * signal[static_cast<std::size_t>(2 * (t * 352 + i) + canal)]);
            }
            avcodec_send_frame(contexte, trame);
            avcodec_receive_packet(contexte, paquet);
            av_packet_unref(paquet);
        }
    }
    etat.counters["allocations_par_bloc"] = static_cast<double>(allocations.load() - allocationsAvant) /
                                            static_cast<double>(etat.iterations() * trames);
    av_packet_free(&paquet);
    av_frame_free(&trame);
    avcodec_free_context(&contexte);
    compteSecondesAudio(etat, trames * 352 / 44100.0);
}

} // namespace

BENCHMARK(ProducteurPCM)->Unit(benchmark::kMillisecond);
BENCHMARK(ProducteurALAC)->Unit(benchmark::kMillisecond);
BENCHMARK(SoxrSeul)->Unit(benchmark::kMillisecond);
BENCHMARK(ALACSeul)->Unit(benchmark::kMillisecond);
