#pragma once
// The sender's statistics of one room, as the statistics poll copies them from the speaker's counters.

#include "airplay/Groupe/GroupeCompteursEnceinte.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Auralin {

struct StatistiquesPiece {
    // Devices that make up the room.
    std::int64_t appareils = 0;
    std::int64_t paquetsEnvoyes = 0;
    // Packets sent again at the speaker's request.
    std::int64_t reemissions = 0;
    // reemissions / paquetsEnvoyes; 0 before the first packet.
    double tauxReemission = 0;
    std::int64_t paquetsAbsents = 0;
    std::int64_t paquetsNonPartis = 0;
    std::int64_t demandesDeTemps = 0;

    static StatistiquesPiece depuis(const AuralinAirPlay::GroupeCompteursEnceinte& compteurs) noexcept;

    friend bool operator==(const StatistiquesPiece&, const StatistiquesPiece&) = default;
    std::size_t hache() const noexcept;
};

} // namespace Auralin

template <> struct std::hash<Auralin::StatistiquesPiece> {
    std::size_t operator()(const Auralin::StatistiquesPiece& s) const noexcept { return s.hache(); }
};
