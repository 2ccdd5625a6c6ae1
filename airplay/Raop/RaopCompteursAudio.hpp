#pragma once
// The counters of a session's audio stream, kept by the stream under its lock.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

struct RaopCompteursAudio {
    // Packets the socket took whole, the session's own silence included.
    std::int64_t envoyes = 0;
    // Of these, the session's own silence.
    std::int64_t silences = 0;
    // Packets the socket did not take: its buffer was full.
    std::int64_t nonPartis = 0;
    std::int64_t erreursEnvoi = 0;
    // Blocks not sent: no destination yet, or group blocks while closed or older than the minimum timestamp.
    std::int64_t ignores = 0;
    // Blocks whose payload makes no frame.
    std::int64_t blocsRefuses = 0;
    // Packets built with the RTP marker bit.
    std::int64_t marques = 0;
    // Bytes of the group's packets sent, headers included.
    std::int64_t octets = 0;
    // Sends of the group's audio, and the longest interval between two of them within one opening.
    std::optional<Auralin::Instant> premierEnvoi = {};
    std::optional<Auralin::Instant> dernierEnvoi = {};
    Auralin::Duree ecartMax = {};
    std::optional<ErreurAirPlay> derniereErreur = {};
};

} // namespace AuralinAirPlay
