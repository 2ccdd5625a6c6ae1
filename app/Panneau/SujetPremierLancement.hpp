#pragma once
// What the first-launch window explains: the capture of the music app's sound (not yet granted, or refused),
// the local network (no speaker seen), or the volume keys. Two `ecoute` subjects are equal only when both
// are refused or both are not.

#include <cstddef>
#include <functional>

namespace Auralin {

struct SujetPremierLancement {
    enum class Cas { ecoute, reseauLocal, accessibilite };

    Cas cas = Cas::reseauLocal;
    // Only for `ecoute`.
    bool refusee = false;

    static SujetPremierLancement ecoute(bool refusee) { return {Cas::ecoute, refusee}; }
    static SujetPremierLancement reseauLocal() { return {Cas::reseauLocal, false}; }
    static SujetPremierLancement accessibilite() { return {Cas::accessibilite, false}; }

    friend bool operator==(const SujetPremierLancement&, const SujetPremierLancement&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::SujetPremierLancement> {
    std::size_t operator()(const Auralin::SujetPremierLancement& sujet) const noexcept {
        return static_cast<std::size_t>(sujet.cas) * 2 + (sujet.refusee ? 1 : 0);
    }
};
