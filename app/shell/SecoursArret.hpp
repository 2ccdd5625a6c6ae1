#pragma once
// The last way out of a stop whose main thread no longer answers (GardeArret). The orderly stop would have
// given the followed app's sound back to the computer; a plain exit would leave it on our capture sink,
// silent everywhere until the next launch cleans it up as a crash's leftover. So the guard's thread puts it
// back itself first, then ends the process as a failure.

#include "fondation/HorlogeContinue.hpp"

#include <chrono>
#include <string_view>

namespace Auralin {

class Journal;

// How long giving the sound back may take before the process ends anyway (a sound server that does not
// answer).
inline constexpr Duree attenteRenduSon = std::chrono::seconds(3);

// On the guard's thread, taking no lock of the main thread's (the log's own is waited for a bounded time):
// says why on the terminal the program was started from (and sdk.log) and in the application log, gives this
// run's captures back to the computer, `attente` at most, says how that went, and ends the process with
// status 1. `raison`: "signal SIGTERM"; `silence`: how long the main thread has not answered.
[[noreturn]] void secoursArret(Journal& journal, std::string_view raison, Duree silence,
                               Duree attente = attenteRenduSon) noexcept;

} // namespace Auralin
