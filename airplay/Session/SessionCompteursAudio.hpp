#pragma once
// The counters of an AirPlay 2 session's audio stream, written only under the stream's lock.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/HorlogeContinue.hpp"

#include <cstdint>
#include <optional>

namespace AuralinAirPlay {

struct SessionCompteursAudio {
    // Packets the socket took whole: the engine's blocks and the session's silence together.
    std::int64_t envoyes = 0;
    // Packets the socket refused for a full send buffer; never sent again.
    std::int64_t nonPartis = 0;
    // Blocks lost to a sealing failure or a send error.
    std::int64_t erreursEnvoi = 0;
    // Blocks not sent: stream not open (engine blocks), no destination yet, or before the minimum timestamp.
    std::int64_t ignores = 0;
    // Silence packets of the session that the socket took (included in `envoyes`).
    std::int64_t silences = 0;
    // Bytes of the sealed packets sent for engine blocks.
    std::int64_t octets = 0;
    // First and last engine packet sent; the last is cleared when the stream opens and when it resumes.
    std::optional<Auralin::Instant> premierEnvoi;
    std::optional<Auralin::Instant> dernierEnvoi;
    // The longest gap between two successive engine packets, never across an opening or a resume.
    Auralin::Duree ecartMax{};
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
