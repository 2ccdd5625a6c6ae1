#pragma once
// What the state watches and captures over: by default the sound server. Tests put their own sound-server
// state and capture links here.

#include "app/Etat/PlateformeDiffusion.hpp"

#include "app/EnEcoute/ServicesEnEcoute.hpp"

#include "plateforme/EtatSon.hpp"

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>

namespace Auralin {

struct PlateformeEtat {
    PlateformeDiffusion diffusion;
    // Where the audio-process watch reads the sound server's clients; null: the sound server itself.
    std::shared_ptr<AuralinPlateforme::SourceEtatSon> etatSon;
    // Where that watch starts and stops its source; empty: the sound server's own worker thread.
    asio::any_io_executor travailSon;
    // What the now-playing tracker reads and commands the players through, on the main executor given;
    // empty: the session bus's players, under the standard table of identities.
    std::function<ServicesEnEcoute(asio::any_io_executor principal)> enEcoute;
};

} // namespace Auralin
