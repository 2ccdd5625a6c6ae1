#pragma once
// What the broadcast needs now, computed by the state on demand.

#include "app/CaptureApp/ProcessusAudio.hpp"
#include "app/Etat/SourceCapture.hpp"

#include <optional>
#include <vector>

namespace Auralin {

struct BesoinDiffusion {
    std::optional<SourceCapture> source;  // none when no source is chosen
    std::vector<ProcessusAudio> processus; // the system's audio processes as last reported
    bool allumees = false;                 // at least one speaker is on
    bool connexion = false;                // at least one speaker is connecting
    bool forcee = false;                   // the user forced the capture

    static BesoinDiffusion rien() { return {}; }
};

} // namespace Auralin
