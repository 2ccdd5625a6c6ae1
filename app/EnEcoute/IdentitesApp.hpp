#pragma once
// Under which names one followed app shows itself on a Linux desktop. Each list may hold several players
// that stand for the app ("Musique" is whichever music library player the desktop has).

#include <string>
#include <vector>

namespace Auralin {

struct IdentitesApp {
    // MPRIS bus-name suffixes: the player owns "org.mpris.MediaPlayer2." + suffix.
    std::vector<std::string> suffixesMpris;
    // Executable file names: PulseAudio's application.process.binary.
    std::vector<std::string> binaires;
    // PulseAudio's application.id.
    std::vector<std::string> idsApplication;
    // Desktop-entry ids, without ".desktop", Flatpak ids included (a Flatpak exports its entry under its id).
    std::vector<std::string> entreesBureau;
};

} // namespace Auralin
