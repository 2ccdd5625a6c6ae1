#pragma once
// Durations as the coordinator's log lines write them, whatever the locale.

#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

// "1.25 s": seconds, two decimals.
std::string texteSecondes(Duree duree);
// "3.2": milliseconds, one decimal, without the unit.
std::string texteMillisecondes(Duree duree);
// "42": whole microseconds, rounded to nearest (halves away from zero), without the unit.
std::string texteMicrosecondes(Duree duree);

} // namespace Auralin
