#pragma once
// The time requests of one speaker host, as the timing server saw them.

#include "airplay/Horloge/HorlogePaquetTemps.hpp"

#include "fondation/HorlogeContinue.hpp"

#include <cstdint>

namespace AuralinAirPlay {

struct HorlogeSourceTemps {
    // Requests read from the host, whether or not their reply left.
    std::int64_t requetes = 0;
    // When the first and the latest request were taken from the socket.
    Auralin::Instant premiere;
    Auralin::Instant derniere;
    HorlogePaquetTemps derniereRequete;
    // The reply built for it, with its real emission time.
    HorlogePaquetTemps derniereReponse;
};

} // namespace AuralinAirPlay
