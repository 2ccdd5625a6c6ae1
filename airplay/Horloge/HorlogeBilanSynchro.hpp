#pragma once
// What a sync sender did over its whole life.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Horloge/HorlogePaquetSynchro.hpp"

#include <optional>

namespace AuralinAirPlay {

struct HorlogeBilanSynchro {
    // Packets the socket took, did not take (buffer full), and whose send failed.
    int envoyes = 0;
    int nonPartis = 0;
    int erreurs = 0;
    std::optional<HorlogePaquetSynchro> dernier;
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
