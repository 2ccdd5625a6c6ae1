// Sealing AirPlay 2 audio packets (RTP header, ChaCha20-Poly1305, counter) against the bare OpenSSL
// ChaCha20-Poly1305 seal of the same payload, so that the packetiser's own overhead shows as a ratio.

#include "airplay/Audio/AudioScelleur.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace AuralinAirPlay;

namespace {

constexpr std::size_t octetsPCM = 1408;

void scelleurAudio(benchmark::State& etat) {
    AudioScelleur scelleur(0x12345678, 0);
    AudioBloc bloc{.horodatage = 0,
                   .charge = Octets(static_cast<std::size_t>(etat.range(0)), 0x55),
                   .debutDeFlux = false};
    AudioPaquet paquet;
    for (auto _ : etat) {
        if (scelleur.scelle(bloc, paquet)) etat.SkipWithError("scellement refusé");
        bloc.horodatage += 352;
        benchmark::DoNotOptimize(paquet.donnee.data());
    }
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * etat.range(0));
}

// The least any sealer can do: one context keyed once, a new nonce, the 8 bytes of additional data, the
// payload and the tag, into a buffer that is already there.
void evpBrut(benchmark::State& etat) {
    const std::array<std::uint8_t, 32> cle{1, 2, 3};
    const std::vector<std::uint8_t> clair(static_cast<std::size_t>(etat.range(0)), 0x55);
    std::vector<std::uint8_t> sortie(clair.size() + 36);
    const std::array<std::uint8_t, 8> aad{};
    std::array<std::uint8_t, 12> nonce{};
    EVP_CIPHER_CTX* contexte = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(contexte, EVP_chacha20_poly1305(), nullptr, cle.data(), nullptr);
    std::uint64_t compteur = 0;
    for (auto _ : etat) {
        nonce[4] = static_cast<std::uint8_t>(compteur++);
        int n = 0;
        EVP_EncryptInit_ex(contexte, nullptr, nullptr, nullptr, nonce.data());
        EVP_EncryptUpdate(contexte, nullptr, &n, aad.data(), static_cast<int>(aad.size()));
        EVP_EncryptUpdate(contexte, sortie.data() + 12, &n, clair.data(), static_cast<int>(clair.size()));
        EVP_EncryptFinal_ex(contexte, sortie.data() + 12 + clair.size(), &n);
        EVP_CIPHER_CTX_ctrl(contexte, EVP_CTRL_AEAD_GET_TAG, 16, sortie.data() + 12 + clair.size());
        benchmark::DoNotOptimize(sortie.data());
    }
    EVP_CIPHER_CTX_free(contexte);
    etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * etat.range(0));
}

} // namespace

BENCHMARK(scelleurAudio)->Arg(octetsPCM)->Arg(400);
BENCHMARK(evpBrut)->Arg(octetsPCM)->Arg(400);
