#pragma once
// The audio processes of the sound server, read once.

#include "app/CaptureApp/ProcessusAudio.hpp"

#include "plateforme/EtatSon.hpp"

#include <vector>

namespace Auralin {

// The programs of the server's clients, in the order of their first client, each producing sound when one of
// its streams is not paused.
std::vector<ProcessusAudio> processusDepuis(const AuralinPlateforme::EtatSon& etat);

// Reads the processes once, blocking (off the main executor); empty when the server cannot be read within a
// few seconds.
std::vector<ProcessusAudio> processusAudio();

} // namespace Auralin
