#pragma once
// The timing server's report, kept over its whole life; sessions read it per speaker host.

#include "airplay/Horloge/HorlogeSourceTemps.hpp"
#include "airplay/Transport/AdresseUDP.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace AuralinAirPlay {

struct HorlogeBilanTemps {
    // Datagrams read as time requests.
    std::int64_t requetes = 0;
    // Datagrams too short to be one.
    std::int64_t ignorees = 0;
    // Replies the socket did not take (buffer full), and replies whose send failed.
    std::int64_t reponsesNonParties = 0;
    std::int64_t erreursEnvoi = 0;
    // Requests answered but not followed per host: they came from a new host while the table of sources
    // was full of hosts still asking.
    std::int64_t horsSources = 0;
    // Keyed by the sender's host in canonical form (AdresseUDP::hoteCanonique), without its port.
    std::unordered_map<std::string, HorlogeSourceTemps> sources;

    // The entry of a host, however its address is written; none when it has none.
    const HorlogeSourceTemps* source(const std::string& hote) const {
        const auto it = sources.find(AdresseUDP::hoteCanonique(hote));
        return it == sources.end() ? nullptr : &it->second;
    }

    // The requests of one host, 0 when it has no entry.
    std::int64_t requetesDe(const std::string& hote) const {
        const auto* entree = source(hote);
        return entree ? entree->requetes : 0;
    }
};

} // namespace AuralinAirPlay
