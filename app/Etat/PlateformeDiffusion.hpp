#pragma once
// What the broadcast coordinator makes its captures over: by default the sound server, and the capture's own
// permission probe (which on Linux answers at once).

#include "app/CaptureApp/Capture.hpp"

#include "plateforme/PriseSon.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace Auralin {

struct PlateformeDiffusion {
    // Each capture's link to the sound server; empty: PulseAudio's.
    std::function<std::shared_ptr<AuralinPlateforme::PriseSon>()> prise;
    std::function<std::int32_t()> demandeAutorisation = [] { return Capture::demandeAutorisation(); };
};

} // namespace Auralin
