#pragma once
// An odd modulus N > 1 prepared once for Montgomery arithmetic (R = 2^(64·n), n the limb count of N).
// Operands of reduit, produit, difference and the base of puissance have at most n limbs; the exponent
// may have any length. Results are normalised and below N. Nothing here runs in constant time.

#include "airplay/Appairage/AppairageEntier.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace AuralinAirPlay {

class AppairageModule {
public:
    // None when N is zero, even or not greater than 1.
    static std::optional<AppairageModule> depuis(const AppairageEntier& modulus);

    const AppairageEntier& modulus() const noexcept { return modulus_; }

    AppairageEntier reduit(const AppairageEntier& x) const;
    AppairageEntier produit(const AppairageEntier& a, const AppairageEntier& b) const;
    // (a − b) mod N, in 0 … N−1.
    AppairageEntier difference(const AppairageEntier& a, const AppairageEntier& b) const;
    AppairageEntier puissance(const AppairageEntier& base, const AppairageEntier& exposant) const;

private:
    using Mots = std::vector<std::uint64_t>;

    AppairageModule(AppairageEntier modulus, std::uint64_t inverse);

    // `x` widened to n limbs; an operand longer than N is refused with etatInvalide.
    Mots elargi(const AppairageEntier& x) const;
    // a·b·R⁻¹ mod N into `resultat` (n limbs, which may be a or b), with `travail` of at least n+1 limbs.
    void multiplie(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b,
                   std::span<std::uint64_t> resultat, std::span<std::uint64_t> travail) const noexcept;
    Mots multiplie(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) const;
    // a·a·R⁻¹ mod N into `resultat` (n limbs, which may be a), with `travail` of at least 2n limbs: the
    // same value as multiplie(a, a), with each cross product of limbs computed once.
    void eleveAuCarre(std::span<const std::uint64_t> a, std::span<std::uint64_t> resultat,
                      std::span<std::uint64_t> travail) const noexcept;
    // Strict a < b over the limbs of a, from the top (b has at least as many).
    static bool estInferieur(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) noexcept;
    // 2^fois · depart mod N, one doubling at a time: how R mod N and R² mod N are made.
    Mots doubleModulo(Mots depart, std::size_t fois) const;

    AppairageEntier modulus_;
    std::size_t nombreMots_;
    Mots motsModulus_;
    std::uint64_t inverse_;
    Mots un_;
    Mots carre_;
};

} // namespace AuralinAirPlay
