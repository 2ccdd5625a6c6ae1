// The capture's real-time path, from the recording's callback into the sender's input ring: its CPU cost per
// second of captured audio (10 ms cycles of 48 kHz, as the sound server delivers them), for the layout handed
// on in place (stereo) and the ones copied (mono, 6 channels). "audio_s/s" is the seconds of audio one second
// of this thread's time carries; its inverse is the part of a core the capture costs.

#include "app/CaptureApp/VoieCapture.hpp"

#include "airplay/Groupe/GroupeTamponTempsReel.hpp"
#include "tests/commun/EnvoiAudioEnregistreur.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Auralin;

namespace {

constexpr std::int64_t dixMs = 480;

// The sender as the library's facade is on the audio path: a write into its real-time ring.
class EnvoiVersAnneau final : public AuralinTests::EnvoiAudioEnregistreur {
public:
    EnvoiVersAnneau() : EnvoiAudioEnregistreur(1) { anneau_.prepare(2); }
    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        const auto prises = anneau_.ecrit(echantillons, images);
        // The reader's share, so that the ring never fills.
        anneau_.saute(prises);
        return prises;
    }

private:
    AuralinAirPlay::GroupeTamponTempsReel anneau_;
};

void BM_VoieVersAnneauDixMs(benchmark::State& etat) {
    const auto canaux = static_cast<std::uint32_t>(etat.range(0));
    VoieCapture voie(std::make_shared<EnvoiVersAnneau>());
    voie.regleFormat(canaux, 48000);
    const std::vector<float> cycle(canaux * dixMs, 0.25F);
    for (auto _ : etat) voie.recois(cycle.data(), cycle.size() * sizeof(float));
    etat.counters["audio_s/s"] =
        benchmark::Counter(static_cast<double>(etat.iterations()) * 0.01, benchmark::Counter::kIsRate);
    etat.SetItemsProcessed(etat.iterations() * dixMs);
}
BENCHMARK(BM_VoieVersAnneauDixMs)->Arg(2)->Arg(1)->Arg(6);

} // namespace
