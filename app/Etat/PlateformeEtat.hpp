#pragma once
// What the state watches and captures over: by default the sound server. Tests put their own sound-server
// state and capture links here.

#include "app/Etat/PlateformeDiffusion.hpp"

#include "plateforme/EtatSon.hpp"

#include <memory>

namespace Auralin {

struct PlateformeEtat {
    PlateformeDiffusion diffusion;
    // Where the audio-process watch reads the sound server's clients; null: the sound server itself.
    std::shared_ptr<AuralinPlateforme::SourceEtatSon> etatSon;
};

} // namespace Auralin
