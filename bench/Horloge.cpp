// The clock arithmetic runs for every audio block and the store for every packet sent: both must stay far
// below the 8 ms between blocks.

#include "airplay/Commun/Journal.hpp"
#include "airplay/Horloge/HorlogeCommune.hpp"
#include "airplay/Horloge/HorlogeTamponRetransmission.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>

using namespace AuralinAirPlay;

namespace {

// The instant is advanced by hand, 7981 µs a turn (352 frames at 44.1 kHz last about 7.98 ms), so
// no reading of the system clock enters the timing.
void BM_HorlogeRtpEtInstant(benchmark::State& etat) {
    const HorlogeCommune horloge;
    auto a = horloge.instantOrigine();
    for (auto _ : etat) {
        a += std::chrono::microseconds(7981);
        const auto rtp = horloge.rtpAEnvoyer(a);
        benchmark::DoNotOptimize(horloge.instantEnvoi(rtp + 352, a));
    }
}
BENCHMARK(BM_HorlogeRtpEtInstant);

// Building the synchro and encoding it are timed together, at simulated instants one second apart.
void BM_HorlogeSynchro(benchmark::State& etat) {
    const HorlogeCommune horloge;
    auto a = horloge.instantOrigine();
    for (auto _ : etat) {
        a += std::chrono::seconds(1);
        benchmark::DoNotOptimize(horloge.synchro(false, a).encode());
    }
}
BENCHMARK(BM_HorlogeSynchro);

void BM_TamponGarde(benchmark::State& etat) {
    // Never run: only the direct calls to `garde` are timed. Declared before the store, it
    // outlives it.
    asio::io_context io;
    HorlogeTamponRetransmission tampon("127.0.0.1", io.get_executor());
    const Octets paquet(static_cast<std::size_t>(etat.range(0)), 0x5A);
    std::uint16_t numero = 0;
    // The 16-bit number wraps from 65535 to 0, so the loop may run for any count of iterations.
    for (auto _ : etat) benchmark::DoNotOptimize(tampon.garde(paquet, numero++));
    etat.SetBytesProcessed(etat.iterations() * etat.range(0));
}
BENCHMARK(BM_TamponGarde)->Arg(1420)->Arg(1532);

// One speaker's request for its usual gap, answered from a full store.
void BM_TamponTraite(benchmark::State& etat) {
    Journal::regleNiveau(NiveauJournal::silencieux);
    asio::io_context io;
    HorlogeTamponRetransmission tampon("127.0.0.1", io.get_executor());
    const Octets paquet(1420, 0x5A);
    for (std::uint16_t n = 0; n < 1024; ++n) tampon.garde(paquet, n);
    const AdresseUDP enceinte("127.0.0.1", 6001);
    // Read in network order, the request starts at 0x0300 = 768; with 255 as the count it ends at
    // 1022, still within the 0 to 1023 stored above.
    const Octets demande{0x80, 0xD5, 0x00, 0x01, 0x03, 0x00, 0x00, static_cast<std::uint8_t>(etat.range(0))};
    // Reports success without touching a socket, so network cost stays out of the figure.
    const HorlogeTamponRetransmission::Envoi envoi = [](OctetsVue, const AdresseUDP&) { return true; };
    for (auto _ : etat) benchmark::DoNotOptimize(tampon.traite(demande, enceinte, envoi));
}
BENCHMARK(BM_TamponTraite)->Arg(1)->Arg(32)->Arg(255);

} // namespace
