// The delay from the app's write to the sender's input ring, through a real headless PulseAudio: a player
// (pacat, 10 ms of latency asked) is fed 10 ms of silence every 10 ms, then one loud block; the time from that
// block's write to the first loud sample the capture hands to the sender is one iteration.

#include "app/CaptureApp/Capture.hpp"
#include "app/CaptureApp/VoieCapture.hpp"

#include "tests/commun/EnvoiAudioEnregistreur.hpp"
#include "tests/commun/PairSon.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace Auralin;
using Horloge = std::chrono::steady_clock;

namespace {

// Notes when the first loud sample arrives.
class EnvoiGuetteur final : public AuralinTests::EnvoiAudioEnregistreur {
public:
    EnvoiGuetteur() : EnvoiAudioEnregistreur(1) {}
    std::int64_t ecrit(const float* echantillons, std::int64_t images) noexcept override {
        for (std::int64_t i = 0; i < 2 * images; ++i)
            if (echantillons[i] > 0.25F) {
                std::int64_t attendu = 0;
                arrivee.compare_exchange_strong(attendu, Horloge::now().time_since_epoch().count());
                break;
            }
        return images;
    }
    std::atomic<std::int64_t> arrivee = 0;
};

void BM_DelaiEcritureVersAnneau(benchmark::State& etat) {
    ::setenv("AURALIN_RACINE", AURALIN_SOURCES, 1);
    AuralinTests::PairSon serveur(AuralinTests::ServeurSon::pulseaudio);
    constexpr std::size_t dixMs = 441 * 2;
    const std::vector<std::int16_t> silence(dixMs, 0), fort(dixMs, 16384);
    AuralinTests::Processus joueur({"env", "PULSE_PROP=application.process.binary=banc", "pacat", "--playback",
                                    "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                                    "--latency-msec=10", "--client-name=banc"});
    std::atomic<bool> fin = false;
    std::atomic<bool> fortDemande = false;
    std::atomic<std::int64_t> ecritFort = 0;
    std::thread cadence([&] {
        auto prochain = Horloge::now();
        while (!fin) {
            const bool estFort = fortDemande.exchange(false);
            const auto& bloc = estFort ? fort : silence;
            if (estFort) ecritFort = Horloge::now().time_since_epoch().count();
            joueur.ecrisOctets(bloc.data(), bloc.size() * sizeof(std::int16_t));
            prochain += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(prochain);
        }
    });
    const auto client = serveur.clientQuiJoue("banc");
    if (!client) {
        fin = true;
        cadence.join();
        etat.SkipWithError("le joueur ne joue pas");
        return;
    }
    auto envoi = std::make_shared<EnvoiGuetteur>();
    Capture capture(envoi);
    capture.prepare({*client});
    capture.lance(true);
    for (auto _ : etat) {
        envoi->arrivee = 0;
        fortDemande = true;
        while (envoi->arrivee == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        etat.SetIterationTime(static_cast<double>(envoi->arrivee - ecritFort) * 1e-9);
        // Back to silence before the next loud block.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    capture.arrete();
    fin = true;
    cadence.join();
}
BENCHMARK(BM_DelaiEcritureVersAnneau)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
