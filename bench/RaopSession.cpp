// One AirPlay 1 session against a local fake speaker whose RTSP and UDP sides run on a thread of their own:
// - how long the opening takes, and from its call to the first audio packet received by the speaker (what a
//   listener waits for beyond the speaker's fixed latency);
// - the CPU the session's thread spends per second of audio it streams, blocks sent at their send instants
//   as the group's pump does (the blocks are encoded beforehand: encoding is the pump's cost, not the
//   session's).

#include "airplay/Audio/AudioProducteurBlocs.hpp"
#include "airplay/Raop/RaopSession.hpp"
#include "bench/ContexteEmetteur.hpp"
#include "bench/EnceinteRaopSurFil.hpp"
#include "fondation/Sommeil.hpp"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using Auralin::HorlogeContinue;

namespace {

double secondes(Auralin::Duree duree) { return std::chrono::duration<double>(duree).count(); }

double cpuDuFil() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The session's side.
struct Emetteur : Banc::ContexteEmetteur {
    std::shared_ptr<RaopSession> session;

    Emetteur(std::uint16_t port, RaopReglages reglages) {
        session = RaopSession::cree(io.get_executor(), RaopCible{"banc", "127.0.0.1", port}, horloge, serveur,
                                    reglages);
    }
};

// Waits on the speaker's side for the first audio packet, a real wait of at most a second.
Auralin::Instant attendsPremierAudio(const EnceinteRaopSurFil& enceinte) {
    const auto fin = HorlogeContinue::now() + std::chrono::seconds(1);
    for (;;) {
        if (auto instant = enceinte.premierAudio()) return *instant;
        if (HorlogeContinue::now() > fin) throw std::runtime_error("aucun paquet audio reçu");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

std::vector<AudioBloc> blocs(AudioEncodage encodage, std::uint32_t depart, double duree) {
    AudioProducteurBlocs producteur(FormatEntree{44100, 2}, encodage, depart);
    const auto images = static_cast<std::int64_t>(duree * 44100);
    std::vector<float> echantillons(static_cast<std::size_t>(2 * images));
    std::uint32_t etat = 12345;
    for (auto& e : echantillons) {
        etat = etat * 1664525u + 1013904223u;
        e = static_cast<float>(static_cast<std::int32_t>(etat >> 16) % 16000 - 8000) / 32768.0F;
    }
    std::vector<AudioBloc> resultat;
    auto garde = [&resultat](const AudioBloc& bloc) { resultat.push_back(bloc); };
    if (producteur.encode(echantillons.data(), images, garde)) throw std::runtime_error("encodage impossible");
    return resultat;
}

// The opening, then one block from the present as the pump would hand it, past the stream's lead-in of nine
// packets: the time is the call of `ouvre` to the arrival of the first packet.
void ouvertureJusquAuPremierPaquet(benchmark::State& etat) {
    double ouverture = 0;
    double apresOuverture = 0;
    for (auto _ : etat) {
        EnceinteRaopSurFil enceinte;
        Emetteur emetteur(enceinte.rtsp->port(), RaopReglages());
        Auralin::Instant appel{};
        Auralin::Instant retour{};
        emetteur.execute([&]() -> asio::awaitable<void> {
            appel = HorlogeContinue::now();
            co_await emetteur.session->ouvre();
            retour = HorlogeContinue::now();
            const auto premier =
                blocs(emetteur.session->encodageAttendu(), emetteur.horloge->rtpAEnvoyer() + 9 * 352, 0.01);
            emetteur.session->envoie(premier.front());
        }());
        const auto arrivee = attendsPremierAudio(enceinte);
        etat.SetIterationTime(secondes(arrivee - appel));
        ouverture += secondes(retour - appel);
        apresOuverture += secondes(arrivee - retour);
        emetteur.execute([](std::shared_ptr<RaopSession> s) -> asio::awaitable<void> {
            co_await s->ferme();
        }(emetteur.session));
    }
    const auto n = static_cast<double>(etat.iterations());
    etat.counters["ouvre_ms"] = 1e3 * ouverture / n;
    etat.counters["ouvre_au_paquet_ms"] = 1e3 * apresOuverture / n;
}

// Two seconds of audio at their send instants, with the sync, timing and control traffic of a live session.
void cpuParSecondeDAudio(benchmark::State& etat) {
    constexpr double duree = 2.0;
    const auto trames = static_cast<RaopTrames>(etat.range(0));
    double cpu = 0;
    for (auto _ : etat) {
        EnceinteRaopSurFil enceinte;
        Emetteur emetteur(enceinte.rtsp->port(), RaopReglages(trames));
        double debut = 0;
        emetteur.execute([&]() -> asio::awaitable<void> {
            co_await emetteur.session->ouvre();
            const auto aEnvoyer =
                blocs(emetteur.session->encodageAttendu(), emetteur.horloge->rtpAEnvoyer() + 4410, duree);
            debut = cpuDuFil();
            for (const auto& bloc : aEnvoyer) {
                co_await Auralin::dors(emetteur.horloge->instantEnvoi(bloc.horodatage) - HorlogeContinue::now());
                emetteur.session->envoie(bloc);
            }
            cpu += cpuDuFil() - debut;
            co_await emetteur.session->ferme();
        }());
        etat.SetIterationTime(duree);
    }
    etat.counters["cpu_ms_par_s_audio"] = 1e3 * cpu / (duree * static_cast<double>(etat.iterations()));
}

} // namespace

BENCHMARK(ouvertureJusquAuPremierPaquet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(cpuParSecondeDAudio)
    ->Arg(static_cast<int>(RaopTrames::compressees))
    ->Arg(static_cast<int>(RaopTrames::brutes))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
