// The AirPlay 1 audio path per block: the uncompressed ALAC frame against a bare copy of the same bytes,
// and a whole packet sent by the stream (frame, header, retransmission store, loopback send) against a bare
// sendto of a packet of the same size, so that the stream's own cost shows as a ratio.

#include "airplay/Raop/RaopFluxAudio.hpp"
#include "airplay/Raop/RaopTrameALAC.hpp"

#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

using namespace AuralinAirPlay;

namespace {

Octets pcm() {
    Octets octets(RaopTrameALAC::tailleEntree);
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<std::uint8_t>(i * 31);
    return octets;
}

void trameNonCompressee(benchmark::State& etat) {
    const Octets entree = pcm();
    Octets trame(RaopTrameALAC::taille);
    for (auto _ : etat) {
        RaopTrameALAC::nonCompressee(entree, trame);
        benchmark::DoNotOptimize(trame.data());
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * entree.size()));
}

void copieBrute(benchmark::State& etat) {
    const Octets entree = pcm();
    Octets sortie(RaopTrameALAC::taille);
    for (auto _ : etat) {
        std::memcpy(sortie.data(), entree.data(), entree.size());
        benchmark::DoNotOptimize(sortie.data());
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * entree.size()));
}

// A receiving socket on loopback that nobody reads: the kernel drops what overflows it.
struct Puits {
    int descripteur = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in adresse{};
    Puits() {
        adresse.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &adresse.sin_addr);
        ::bind(descripteur, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        socklen_t longueur = sizeof adresse;
        ::getsockname(descripteur, reinterpret_cast<sockaddr*>(&adresse), &longueur);
    }
    ~Puits() { ::close(descripteur); }
    std::uint16_t port() const { return ntohs(adresse.sin_port); }
};

void fluxEnvoie(benchmark::State& etat) {
    asio::io_context io;
    const Puits puits;
    RaopFluxAudio flux(io.get_executor(), 1, RaopTrames::brutes);
    flux.regleDestination(AdresseUDP("127.0.0.1", puits.port()));
    flux.ouvreAuGroupe(false, 0);
    AudioBloc bloc{.horodatage = 0, .charge = pcm(), .debutDeFlux = false};
    for (auto _ : etat) {
        benchmark::DoNotOptimize(flux.envoie(bloc, false, false));
        bloc.horodatage += 352;
    }
}

void sendtoBrut(benchmark::State& etat) {
    const Puits puits;
    const int descripteur = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const Octets paquet(12 + RaopTrameALAC::taille, 0x55);
    for (auto _ : etat)
        benchmark::DoNotOptimize(::sendto(descripteur, paquet.data(), paquet.size(), 0,
                                          reinterpret_cast<const sockaddr*>(&puits.adresse), sizeof puits.adresse));
    ::close(descripteur);
}

} // namespace

BENCHMARK(trameNonCompressee);
BENCHMARK(copieBrute);
BENCHMARK(fluxEnvoie);
BENCHMARK(sendtoBrut);
