#pragma once
// The first-launch window's texts for the subjects that exist on Linux: no speaker seen on the network
// (avahi-daemon down, or mDNS blocked by a firewall) and volume keys without an X11 display. Nothing asks the
// user for the capture of a program's sound here: its subjects have no window.

#include "app/Panneau/SujetPremierLancement.hpp"

#include <optional>
#include <string>

namespace Auralin {

struct TextesPremierLancement {
    std::string titre;
    std::string phrase;
    std::string bouton;
    std::string note;
};

// Looked up in the interface language; none for a subject without a window on Linux.
std::optional<TextesPremierLancement> textesPremierLancement(const SujetPremierLancement& sujet);

// The subject as the log names it.
std::string libelle(const SujetPremierLancement& sujet);

} // namespace Auralin
