#pragma once
// The counters of one speaker: its devices' reports summed, as the application reads them every second.

#include "airplay/Groupe/GroupeBilanSortie.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace AuralinAirPlay {

struct GroupeCompteursEnceinte {
    // The speaker's outputs; 0 while it has none yet.
    std::int64_t appareils = 0;
    std::int64_t paquetsEnvoyes = 0;
    std::int64_t paquetsDeSilence = 0;
    std::int64_t blocsEnRetard = 0;
    std::int64_t blocsIgnores = 0;
    std::int64_t paquetsNonPartis = 0;
    std::int64_t erreursEnvoi = 0;
    std::int64_t demandesDeTemps = 0;
    // Since the time request of the device that asked least recently; none while any device never asked.
    std::optional<Auralin::Duree> ageDerniereDemandeDeTemps;
    std::int64_t demandesDeRetransmission = 0;
    std::int64_t retransmissionsServies = 0;
    std::int64_t paquetsAbsents = 0;
    std::int64_t maintiensEnEchec = 0;

    // Packets sent again per packet sent; 0 before the first packet.
    double tauxDeReemission() const noexcept;

    // Counts one more device with its report, its request age taken at `maintenant`.
    void ajoute(const GroupeBilanSortie& bilan, Auralin::Instant maintenant);

    friend bool operator==(const GroupeCompteursEnceinte&, const GroupeCompteursEnceinte&) = default;
    std::size_t hache() const noexcept;
};

} // namespace AuralinAirPlay

template <> struct std::hash<AuralinAirPlay::GroupeCompteursEnceinte> {
    std::size_t operator()(const AuralinAirPlay::GroupeCompteursEnceinte& c) const noexcept { return c.hache(); }
};
