#pragma once
// Durations as the coordinator's log lines write them, whatever the locale (seconds: `libelle` of
// LibellesJournal.hpp).

#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

// "3.2": milliseconds, one decimal, without the unit.
std::string texteMillisecondes(Duree duree);
// "42": whole microseconds, rounded to nearest (halves away from zero), without the unit.
std::string texteMicrosecondes(Duree duree);

} // namespace Auralin
