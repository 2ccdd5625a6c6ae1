#pragma once
// The counters of an AirPlay 2 session's event channel, written under the channel's lock.

#include <cstdint>
#include <map>
#include <string>

namespace AuralinAirPlay {

struct SessionCompteursEvenements {
    // Complete requests read from the speaker.
    std::int64_t requetes = 0;
    // The same, by nature key: the request body's "type", else its method and URL.
    std::map<std::string, std::int64_t> parNature;
    // Requests whose reply failed to go out.
    std::int64_t sansReponse = 0;
    // The reading ended without the session having closed the channel.
    bool fermeParEnceinte = false;
};

} // namespace AuralinAirPlay
