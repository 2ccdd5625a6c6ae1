#pragma once
// What a crashed run left on the sound server: its capture sink (a loaded module outlives its client) with the
// followed app's streams on it, silent everywhere. At launch, before anything is shown, every stream on a sink
// tagged as ours whose process is gone goes back where the restore map says (else to the default output) and
// the sink is unloaded. A run that must end without its main thread gives back its own sinks the same way.

#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

// Runs the clean-up on the platform's thread, ahead of any capture's steps, and waits for it `borne` at most (a
// server that stops answering must not hold the launch; the clean-up then goes on behind it). Gives the
// application log's line about it.
std::string nettoieRestesPlantage(Duree borne);

// The same for this run's own captures, for a process about to end while they are up: on a thread of its own
// (the platform's may be held by a capture's step), `borne` at most. Gives the line about it.
std::string rendsCapturesDeCeProgramme(Duree borne);

} // namespace Auralin
