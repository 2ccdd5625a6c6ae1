#pragma once
// A stream moved by the user as a sound mixer (pavucontrol) does it: over a connection kept open until the
// stream plays on the new sink. PipeWire 0.3's pulse server acknowledges a move before the write that asks it
// of the session manager has left for PipeWire, and a client that disconnects on the acknowledgement, as pactl
// does, can take that write with it: the move is then reported done and never happens.

#include "plateforme/ConnexionPulse.hpp"
#include "plateforme/RequetesPulse.hpp"
#include "tests/commun/PairSon.hpp"

#include <functional>
#include <string>

namespace AuralinTests {

// The connection stays until `fait` holds.
inline bool deplaceCommeUnMixeur(std::uint32_t flux, const std::string& puits,
                                 const std::function<bool()>& fait) {
    AuralinPlateforme::ConnexionPulse connexion("mixeur", false);
    {
        AuralinPlateforme::ConnexionPulse::Verrou verrou(connexion);
        if (connexion.attendsPret() != 0 || !AuralinPlateforme::RequetesPulse::deplace(connexion, flux, puits))
            return false;
    }
    return attendsQue(fait);
}

inline bool deplaceCommeUnMixeur(const PairSon& serveur, std::uint32_t client, std::uint32_t flux,
                                 const std::string& puits) {
    return deplaceCommeUnMixeur(flux, puits, [&] { return serveur.puitsDuClient(client) == puits; });
}

} // namespace AuralinTests
