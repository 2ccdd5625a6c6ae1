#pragma once
// What happened to one room's levels since launch: wishes received, levels handed to the sender, and levels
// kept for the next switch-on because the room was not playing.

#include "fondation/Hachage.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Auralin {

struct CompteursVolume {
    std::int64_t demandes = 0;
    std::int64_t envois = 0;
    std::int64_t retenus = 0;

    friend bool operator==(const CompteursVolume&, const CompteursVolume&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::CompteursVolume> {
    std::size_t operator()(const Auralin::CompteursVolume& c) const noexcept {
        return Auralin::Hacheur().ajoute(c.demandes).ajoute(c.envois).ajoute(c.retenus).valeur();
    }
};
