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
    int absents = 0;
    // Answers the socket did not take (buffer full), and answers whose send failed.
    int nonPartis = 0;
    int echecs = 0;
    std::optional<ErreurAirPlay> derniereErreur;
};

} // namespace AuralinAirPlay
