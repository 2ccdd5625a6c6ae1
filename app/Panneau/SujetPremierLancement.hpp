/*
 * A small value type pairing a permission with whether it was refused, usable as a key in hashed
 * containers.
 */
#pragma once
// Which permission the first-launch window explains.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Auralin {

class SujetPremierLancement {
public:
    enum class Cas : std::uint8_t { ecoute, reseauLocal, accessibilite };

    // Audio capture: not granted yet, or refused.
    static SujetPremierLancement ecoute(bool refusee) noexcept { return {Cas::ecoute, refusee}; }
    // The flag is fixed to false where it has no meaning, so two values of this subject always
    // compare equal and hash alike.
    static SujetPremierLancement reseauLocal() noexcept { return {Cas::reseauLocal, false}; }
    static SujetPremierLancement accessibilite() noexcept { return {Cas::accessibilite, false}; }

    Cas cas() const noexcept { return cas_; }
    // Meaningful for ecoute only.
    bool refusee() const noexcept { return refusee_; }

    friend bool operator==(const SujetPremierLancement&, const SujetPremierLancement&) = default;

private:
    SujetPremierLancement(Cas cas, bool refusee) noexcept : cas_(cas), refusee_(refusee) {}

    Cas cas_;
    bool refusee_;
};

} // namespace Auralin

template <> struct std::hash<Auralin::SujetPremierLancement> {
    std::size_t operator()(const Auralin::SujetPremierLancement& s) const noexcept {
        // Doubling the case leaves the low bit for the flag, so no two different subjects share a
        // hash: ecoute gives 0 or 1, reseauLocal 2, accessibilite 4.
        return static_cast<std::size_t>(s.cas()) * 2 + (s.refusee() ? 1 : 0);
    }
};
