#pragma once
// The retained rooms as the settings file holds them: the text of one compact JSON object, each member named
// by a speaker identifier's text and holding one retained room.

#include "app/Etat/PieceRetenue.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Auralin {

using PiecesRetenues = std::map<std::string, PieceRetenue>;

struct PiecesLues {
    PiecesRetenues pieces;
    // What could not be read, kept as text so that nothing is lost: the whole text when it is no JSON
    // object, else each unreadable member alone as a one-member object ({"id":{...}}).
    std::vector<std::string> illisibles;
};

// Member by member: one unreadable room never costs the others.
PiecesLues lisPiecesRetenues(std::string_view texte);

// Compact JSON. Throws a nlohmann::json exception when a room holds a number JSON cannot (NaN, infinity).
std::string ecrisPiecesRetenues(const PiecesRetenues& pieces);

} // namespace Auralin
