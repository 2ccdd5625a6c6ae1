// 3072-bit modular exponentiation, the cost of a pairing (three per SRP computation), against OpenSSL's
// BN_mod_exp on the same modulus, base and exponent. Exponent sizes: 256 bits (g^a), 1024 bits (about
// a + u·x) and 3072 bits (a worst case).

#include "airplay/Appairage/AppairageModule.hpp"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdint>
#include <memory>
#include <random>

using namespace AuralinAirPlay;

namespace {

// The fixed seed makes the bytes the same on each call, so both benchmarks work on identical
// operands; each octet keeps the low 8 bits of one 32-bit draw.
Octets aleatoires(std::size_t n, std::uint32_t graine) {
    std::mt19937 generateur(graine);
    Octets octets(n);
    for (auto& octet : octets)
        octet = static_cast<std::uint8_t>(generateur());
    return octets;
}

struct Operandes {
    Octets modulus;
    Octets base;
    Octets exposant;

    // 383 random octets give a base of at most 3064 bits, below the 384-octet modulus, so it needs
    // no reduction first. The exponent size is divided down to whole octets: 256 bits give 32.
    explicit Operandes(std::size_t bitsExposant)
        : base(aleatoires(383, 1)), exposant(aleatoires(bitsExposant / 8, 2)) {
        const std::unique_ptr<BIGNUM, decltype(&BN_free)> premier(BN_get_rfc3526_prime_3072(nullptr),
                                                                  BN_free);
        // BN_bn2bin writes BN_num_bytes octets, big-endian, without checking the room, so the
        // buffer is sized first.
        modulus.resize(static_cast<std::size_t>(BN_num_bytes(premier.get())));
        BN_bn2bin(premier.get(), modulus.data());
    }
};

void puissanceAuralin(benchmark::State& etat) {
    const Operandes operandes(static_cast<std::size_t>(etat.range(0)));
    // Built before the loop, so that only puissance is timed.
    const auto module = *AppairageModule::depuis(AppairageEntier(operandes.modulus));
    const AppairageEntier base(operandes.base);
    const AppairageEntier exposant(operandes.exposant);
    for (auto _ : etat)
        benchmark::DoNotOptimize(module.puissance(base, exposant));
}

void puissanceOpenSSL(benchmark::State& etat) {
    const Operandes operandes(static_cast<std::size_t>(etat.range(0)));
    auto bn = [](const Octets& octets) {
        return std::unique_ptr<BIGNUM, decltype(&BN_free)>(
            BN_bin2bn(octets.data(), static_cast<int>(octets.size()), nullptr), BN_free);
    };
    const auto modulus = bn(operandes.modulus);
    const auto base = bn(operandes.base);
    const auto exposant = bn(operandes.exposant);
    // The result and the scratch context are reused by every iteration, which keeps their creation
    // out of the timing.
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> resultat(BN_new(), BN_free);
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> contexte(BN_CTX_new(), BN_CTX_free);
    for (auto _ : etat) {
        // BN_mod_exp returns 1 on success; it is handed no precomputed Montgomery context, so that
        // setup counts in each timed call.
        if (BN_mod_exp(resultat.get(), base.get(), exposant.get(), modulus.get(), contexte.get()) != 1)
            etat.SkipWithError("BN_mod_exp refusé");
        benchmark::DoNotOptimize(resultat.get());
    }
}

} // namespace

// The argument is the exponent's size in bits, read through range(0).
BENCHMARK(puissanceAuralin)->Arg(256)->Arg(1024)->Arg(3072)->Unit(benchmark::kMicrosecond);
BENCHMARK(puissanceOpenSSL)->Arg(256)->Arg(1024)->Arg(3072)->Unit(benchmark::kMicrosecond);
