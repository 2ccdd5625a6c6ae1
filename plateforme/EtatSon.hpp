#pragma once
// Who hands over the sound server's state (`EtatSon`) on every change.

#include "plateforme/RequetesPulse.hpp"

#include <functional>
#include <optional>

namespace AuralinPlateforme {

// Hands the whole state to its receiver after each change, on a thread of its own; none while the server
// cannot be reached or read.
class SourceEtatSon {
public:
    using Recepteur = std::function<void(std::optional<EtatSon>)>;

    virtual ~SourceEtatSon() = default;
    // Returns at once; the first state (or none) follows.
    virtual void demarre(Recepteur recepteur) = 0;
    // Blocks until no call of the receiver is running or will come. Not from the receiver itself.
    virtual void arrete() = 0;
};

} // namespace AuralinPlateforme
