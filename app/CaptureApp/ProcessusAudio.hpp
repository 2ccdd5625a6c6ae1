#pragma once
// One audio process as the capture sees it: a client of the sound server.

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace Auralin {

struct ProcessusAudio {
    // The server's client index: what a capture is made for.
    std::uint32_t objet = 0;
    // As the client declares it (application.process.id); 0 when it does not.
    std::int32_t pid = 0;
    // The followed app's identifier when the client is one of its programs ("com.spotify.client"), else the
    // client's own identity (Flatpak id, application.id or program name); empty when it declares none.
    std::string bundle;
    // It has a stream that is not paused.
    bool sortEnCours = false;

    friend bool operator==(const ProcessusAudio&, const ProcessusAudio&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ProcessusAudio> {
    std::size_t operator()(const Auralin::ProcessusAudio& p) const noexcept {
        return Auralin::Hacheur().ajoute(p.objet).ajoute(p.pid).ajoute(p.bundle).ajoute(p.sortEnCours).valeur();
    }
};
