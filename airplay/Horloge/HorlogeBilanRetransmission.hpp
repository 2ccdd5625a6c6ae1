#pragma once
// The outcome of one answered resend request.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Horloge/HorlogeDemandeRetransmission.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace AuralinAirPlay {

struct HorlogeBilanRetransmission {
    HorlogeDemandeRetransmission demande;
    // Packets found and handed to the send, in the order handed over, whatever the send's outcome.
    std::vector<std::uint16_t> renvoyes;
    // Numbers asked for and not answered.
    std::int64_t absents = 0;
    // Answers the socket did not take (buffer full), and answers whose send failed.
    std::int64_t nonPartis = 0;
    std::int64_t echecs = 0;
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
