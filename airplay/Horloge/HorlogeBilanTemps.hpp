#pragma once
// The timing server's report, kept over its whole life; sessions read it per speaker host.

#include "airplay/Horloge/HorlogeSourceTemps.hpp"

#include <string>
#include <unordered_map>

namespace AuralinAirPlay {

struct HorlogeBilanTemps {
    // Datagrams read as time requests.
    int requetes = 0;
    // Datagrams too short to be one.
    int ignorees = 0;
    // Replies the socket did not take (buffer full), and replies whose send failed.
    int reponsesNonParties = 0;
    int erreursEnvoi = 0;
    // Requests answered but not followed per host: they came from a new host while the table of sources
    // was full of hosts still asking.
    int horsSources = 0;
    // Keyed by the host text of the sender, without its port.
    std::unordered_map<std::string, HorlogeSourceTemps> sources;

    // The requests of one host, 0 when it has no entry.
    int requetesDe(const std::string& hote) const {
        const auto it = sources.find(hote);
        return it == sources.end() ? 0 : it->second.requetes;
    }
};

} // namespace AuralinAirPlay
