// One AirPlay 2 session against the test receiver (a separate process, as a speaker is):
// - from the call of `ouvre` to the first sealed audio packet the receiver opened, pairing included;
// - the part of that time spent in the sender's SRP computation, whose three 3072-bit modular powers
//   (g^a, g^x, then (B − k·g^x)^(a + u·x)) are the pairing's own cost on the sender's side, timed apart on
//   the same group and sizes. The pairing step as the session records it is given beside it: the rest of it
//   is the receiver's own powers and the round trips.

#include "airplay/Appairage/AppairageSRP.hpp"
#include "airplay/Appairage/AppairageTransitoire.hpp"
#include "airplay/Session/SessionEnceinte.hpp"
#include "bench/ContexteEmetteur.hpp"
#include "tests/commun/RecepteurAirPlay2.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace AuralinAirPlay;
using Instant = std::chrono::steady_clock::time_point;

namespace {

double millisecondes(std::chrono::nanoseconds duree) {
    return std::chrono::duration<double, std::milli>(duree).count();
}

// The receiver is found from the source tree, as the tests find it.
void situeRecepteur() { ::setenv("AURALIN_RACINE", AURALIN_SOURCES, 0); }

// The session's side.
struct Emetteur : Banc::ContexteEmetteur {
    std::shared_ptr<SessionEnceinte> session;

    explicit Emetteur(std::uint16_t port) {
        session = SessionEnceinte::cree(io.get_executor(), SessionCible("banc", "127.0.0.1", port), horloge, serveur);
    }
};

// Waits on the receiver's side for the first audio packet it opened, a real wait of at most two seconds.
Instant attendsPremierAudio(RecepteurAirPlay2& recepteur) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto audio = [](const std::string& ligne) { return ligne.starts_with("audio "); };
    for (;;) {
        if (auto instant = recepteur.arrivee(audio)) return *instant;
        if (std::chrono::steady_clock::now() > fin) throw std::runtime_error("aucun paquet audio reçu");
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// One SRP computation of the sender, on a server key of full size: what each pairing computes once.
std::chrono::nanoseconds dureeCalculSRP(std::mt19937& generateur) {
    Octets sel(16);
    Octets clePubliqueServeur(384);
    for (auto& octet : sel)
        octet = static_cast<std::uint8_t>(generateur());
    for (auto& octet : clePubliqueServeur)
        octet = static_cast<std::uint8_t>(generateur());
    // Below the group's prime, whose first bytes are all ones.
    clePubliqueServeur[0] = 0x80;
    const auto debut = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        AppairageSRP::calcule(AppairageTransitoire::codeTransitoire, sel, clePubliqueServeur));
    return std::chrono::steady_clock::now() - debut;
}

std::chrono::nanoseconds medianeCalculSRP(int fois) {
    std::mt19937 generateur(7);
    std::vector<std::chrono::nanoseconds> durees;
    for (int i = 0; i < fois; ++i)
        durees.push_back(dureeCalculSRP(generateur));
    std::ranges::sort(durees);
    return durees[durees.size() / 2];
}

// The opening, then one block from the present as the pump would hand it: the time is the call of `ouvre`
// to the receiver's reading of the block.
void ouvertureJusquAuPremierPaquet(benchmark::State& etat) {
    situeRecepteur();
    double total = 0;
    double ouverture = 0;
    double appairage = 0;
    for (auto _ : etat) {
        RecepteurAirPlay2 recepteur;
        Emetteur emetteur(recepteur.port());
        Instant appel{};
        Instant retour{};
        emetteur.execute([&]() -> asio::awaitable<void> {
            appel = std::chrono::steady_clock::now();
            co_await emetteur.session->ouvre(std::nullopt);
            retour = std::chrono::steady_clock::now();
            emetteur.session->flux().envoie(
                AudioBloc{.horodatage = emetteur.horloge->rtpAEnvoyer(), .charge = Octets(1408, 0)}, false);
        }());
        const auto arrivee = attendsPremierAudio(recepteur);
        etat.SetIterationTime(std::chrono::duration<double>(arrivee - appel).count());
        total += millisecondes(arrivee - appel);
        ouverture += millisecondes(retour - appel);
        SessionBilan bilan;
        emetteur.execute([](std::shared_ptr<SessionEnceinte> s, SessionBilan& b) -> asio::awaitable<void> {
            b = co_await s->bilan();
            co_await s->ferme();
        }(emetteur.session, bilan));
        const auto pas = std::ranges::find(bilan.etapes, std::string("appairage"), &SessionEtape::nom);
        if (pas != bilan.etapes.end()) appairage += millisecondes(pas->duree);
    }
    const auto n = static_cast<double>(etat.iterations());
    const double srp = millisecondes(medianeCalculSRP(15));
    etat.counters["ouvre_ms"] = ouverture / n;
    etat.counters["appairage_ms"] = appairage / n;
    etat.counters["srp_emetteur_ms"] = srp;
    etat.counters["part_srp_pct"] = 100 * srp / (total / n);
}

// The sender's SRP computation alone: its three modular powers and a few hashes.
void calculSRP(benchmark::State& etat) {
    std::mt19937 generateur(11);
    for (auto _ : etat)
        etat.SetIterationTime(std::chrono::duration<double>(dureeCalculSRP(generateur)).count());
}

} // namespace

BENCHMARK(ouvertureJusquAuPremierPaquet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(calculSRP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
