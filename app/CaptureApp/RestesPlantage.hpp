#pragma once
// What a crashed run left on the sound server: its capture sink (a loaded module outlives its client) with the
// followed app's streams on it, silent everywhere. At launch, before anything is shown, every stream on a sink
// tagged as ours whose process is gone goes back where the restore map says (else to the default output) and
// the sink is unloaded.

#include "fondation/HorlogeContinue.hpp"

#include <string>

namespace Auralin {

// Runs the clean-up on the platform's thread, ahead of any capture's steps, and waits for it `borne` at most (a
// server that stops answering must not hold the launch; the clean-up then goes on behind it). Gives the
// application log's line about it.
std::string nettoieRestesPlantage(Duree borne);

} // namespace Auralin
