#pragma once
// The shared secret of one transient pairing (the 64-byte SRP key K) and the keys of every encrypted
// channel opened to that speaker: one key per direction, HKDF-SHA-512 over K with the channel's salt and
// info texts. The event channel's labels are reversed relative to the control channel's: the sender writes
// with its "Read" key and reads with its "Write" key.

#include "airplay/Appairage/CleSymetrique.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace AuralinAirPlay {

class AppairageCanalChiffre;

class AppairageSecret {
public:
    class Canal {
    public:
        enum class Cas : std::uint8_t { controle, evenements, telecommande };

        static Canal controle() noexcept { return Canal(Cas::controle, 0); }
        static Canal evenements() noexcept { return Canal(Cas::evenements, 0); }
        static Canal telecommande(std::uint64_t seed) noexcept { return Canal(Cas::telecommande, seed); }

        Cas cas() const noexcept { return cas_; }
        // Meaningful for telecommande only.
        std::uint64_t seed() const noexcept { return seed_; }

        std::string sel() const;
        std::string_view infoSortante() const noexcept;
        std::string_view infoEntrante() const noexcept;

        friend bool operator==(const Canal&, const Canal&) noexcept = default;
        std::size_t hache() const noexcept;

    private:
        Canal(Cas cas, std::uint64_t seed) noexcept : cas_(cas), seed_(seed) {}

        Cas cas_;
        std::uint64_t seed_;
    };

    AppairageSecret(CleSymetrique secret, bool preuveServeurConforme)
        : secret_(std::move(secret)), preuveServeurConforme_(preuveServeurConforme) {}

    bool preuveServeurConforme() const noexcept { return preuveServeurConforme_; }

    // HKDF-SHA-512 over K, salt and info taken as their UTF-8 bytes, 32 bytes out.
    CleSymetrique derive(std::string_view sel, std::string_view info) const;
    // The encrypted channel keyed for `canal`, both frame counters at 0.
    AppairageCanalChiffre chiffrement(const Canal& canal) const;

private:
    // The two 256-bit keys of one channel: `sortante` seals what the sender writes, `entrante` opens
    // what it reads.
    struct Cles {
        CleSymetrique sortante;
        CleSymetrique entrante;
    };
    Cles cles(const Canal& canal) const;

    CleSymetrique secret_;
    bool preuveServeurConforme_;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::AppairageSecret::Canal> {
    std::size_t operator()(const AuralinAirPlay::AppairageSecret::Canal& c) const noexcept {
        return c.hache();
    }
};
