#pragma once
// An unsigned integer of any size in 64-bit limbs, least significant first, always normalised (no zero limb
// at the top; zero has no limb), so that the limb count alone orders numbers of different sizes.
// Only what the SRP client needs: bytes in and out, comparison, sum and product; the modular operations
// live in AppairageModule.

#include "airplay/Commun/Octets.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AuralinAirPlay {

class AppairageModule;

class AppairageEntier {
public:
    AppairageEntier() = default;
    // The number that the bytes write most significant byte first; leading zero bytes vanish.
    explicit AppairageEntier(OctetsVue grosBoutiste);

    const std::vector<std::uint64_t>& mots() const noexcept { return mots_; }
    bool estZero() const noexcept { return mots_.empty(); }

    // Shortest big-endian form; zero is the single byte 0x00.
    Octets octetsMinimaux() const;
    // The minimal form left-padded with zero bytes up to `longueur`; never cut when already longer.
    Octets octets(std::size_t longueur) const;

    friend bool operator<(const AppairageEntier& a, const AppairageEntier& b) noexcept;
    friend bool operator==(const AppairageEntier& a, const AppairageEntier& b) noexcept = default;
    friend AppairageEntier operator+(const AppairageEntier& a, const AppairageEntier& b);
    friend AppairageEntier operator*(const AppairageEntier& a, const AppairageEntier& b);

private:
    friend class AppairageModule;
    explicit AppairageEntier(std::vector<std::uint64_t> mots);

    std::vector<std::uint64_t> mots_;
};

} // namespace AuralinAirPlay
