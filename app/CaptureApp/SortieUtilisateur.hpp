#pragma once
// Where the user's sound goes: the sound server's default sink, as the desktop chose it.

#include "plateforme/EtatSon.hpp"

#include <optional>
#include <string>

namespace Auralin {

struct SortieUtilisateur {
    // The sink's name on the server.
    std::string puits;
    // Sent over the network (a tunnel to another sound server, a remote speaker).
    bool reseau = false;
    // A Bluetooth device.
    bool bluetooth = false;

    friend bool operator==(const SortieUtilisateur&, const SortieUtilisateur&) = default;
};

// The default sink of `etat`; none when there is none, when it is not among the sinks listed with it, or when
// it is one of our capture sinks (what reaches those is heard only through the capture, never by the user).
std::optional<SortieUtilisateur> sortieUtilisateurDepuis(const AuralinPlateforme::EtatSon& etat);

} // namespace Auralin
