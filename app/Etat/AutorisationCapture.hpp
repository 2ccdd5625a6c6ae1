#pragma once
// What the application knows of its right to capture the followed app's sound. Nothing on Linux asks the user:
// the sound server lets the capture be made, and the first recorded cycle proves that it works.

#include <cstdint>

namespace Auralin {

enum class AutorisationCapture : std::uint8_t {
    aDemander, // never proven as far as the application knows
    inconnue,  // asked without a refusal, or proven in an earlier run; not proven in this one
    enAttente, // a request or a capture's creation is waiting for the sound server
    accordee,  // a capture of this run received a cycle: proven
    refusee,   // the sound server refused to make the capture
};

} // namespace Auralin
