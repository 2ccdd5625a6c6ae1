#pragma once
// What a sync sender did over its whole life.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Horloge/HorlogePaquetSynchro.hpp"

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

struct HorlogeBilanSynchro {
    // Packets the socket took, did not take (buffer full), and whose send failed.
    std::int64_t envoyes = 0;
    std::int64_t nonPartis = 0;
    std::int64_t erreurs = 0;
    std::optional<HorlogePaquetSynchro> dernier;
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
