#pragma once
// What the application makes of a sender's error in its log: a short French advice after the error's own
// sentence, and whether a failed switch-on deserves a second attempt.

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>

namespace Auralin {

struct ReactionErreur {
    std::string conseil;
    // Only a speaker not found on the network is tried again.
    bool reessaie = false;

    friend bool operator==(const ReactionErreur&, const ReactionErreur&) = default;
};

ReactionErreur reaction(const AuralinAirPlay::ErreurAirPlay& erreur);

} // namespace Auralin
