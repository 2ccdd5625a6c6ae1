#pragma once
// The first-launch window's texts for the subjects that exist on Linux: no speaker seen on the network
// (avahi-daemon down, or mDNS blocked by a firewall) and volume keys without an X11 display. Nothing asks the
// user for the capture of a program's sound here: its subjects have no window.

#include "app/Panneau/SujetPremierLancement.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Auralin {

struct TextesPremierLancement {
    std::string titre;
    std::string phrase;
    std::string bouton;
    std::string note;
};

// Looked up in the interface language; none for a subject without a window on Linux. `airPlay1Seul`: the
// receivers seen that announce AirPlay 1 only; when there are any, no speaker is listed because of them, not
// of the network.
std::optional<TextesPremierLancement> textesPremierLancement(const SujetPremierLancement& sujet,
                                                             const std::vector<std::string>& airPlay1Seul = {});

// The subject as the log names it.
std::string libelle(const SujetPremierLancement& sujet);

} // namespace Auralin
