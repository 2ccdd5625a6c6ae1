#pragma once
// A room as the volume keys see it: what the decision to take the keys, a press and its log line read of
// the state's rooms.

#include "airplay/Contrat/IdentifiantEnceinte.hpp"

#include <optional>
#include <string>
#include <unordered_set>

namespace Auralin {

struct PieceTouches {
    AuralinAirPlay::IdentifiantEnceinte id;
    // None for a room shown without a name.
    std::optional<std::string> nom;
    // Its speaker plays (the state `allumee`).
    bool allumee = false;
    // Its level, 0 to 1, when known.
    std::optional<double> volume;
};

using RefusVolume = std::unordered_set<AuralinAirPlay::IdentifiantEnceinte>;

// The keys act on a room that plays, whose level is known, and whose speaker has not refused a volume in
// the last ten seconds.
inline bool estReglable(const PieceTouches& piece, const RefusVolume& refusRecents) {
    return piece.allumee && piece.volume.has_value() && !refusRecents.contains(piece.id);
}

} // namespace Auralin
