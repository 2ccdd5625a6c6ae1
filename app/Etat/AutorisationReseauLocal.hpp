#pragma once
// What the application knows of its access to the local network. Nothing on Linux grants or refuses it: a
// speaker seen proves it works, and none seen in the wait after launch means that avahi-daemon is down or
// that mDNS is blocked.

#include <cstdint>

namespace Auralin {

enum class AutorisationReseauLocal : std::uint8_t {
    enAttente,           // no speaker seen yet, the wait after launch goes on
    accordee,            // a speaker was seen
    probablementRefusee, // the wait after launch ended with no speaker seen
};

} // namespace Auralin
