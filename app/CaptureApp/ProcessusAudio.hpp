#pragma once
// One audio process as the capture sees it: a program of the sound server's clients
// (`AuralinPlateforme::programmeDe`), which outlives its connections when it is named after a process.

#include "fondation/Hachage.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace Auralin {

struct ProcessusAudio {
    // The program's number: what a capture is made for.
    std::uint32_t objet = 0;
    // As its clients declare it (application.process.id); 0 when they do not.
    std::int32_t pid = 0;
    // The followed app's identifier when the program is one of its programs ("com.spotify.client"), else its
    // first client's own identity (Flatpak id, application.id or program name); empty when it declares none.
    std::string bundle;
    // One of its clients has a stream that is not paused.
    bool sortEnCours = false;

    friend bool operator==(const ProcessusAudio&, const ProcessusAudio&) = default;
};

} // namespace Auralin

template <> struct std::hash<Auralin::ProcessusAudio> {
    std::size_t operator()(const Auralin::ProcessusAudio& p) const noexcept {
        return Auralin::Hacheur().ajoute(p.objet).ajoute(p.pid).ajoute(p.bundle).ajoute(p.sortEnCours).valeur();
    }
};
