#pragma once
// The two readers behind PlistBinaire::decode. Both throw ErreurAirPlay::messageIllisible; their bounds are
// shared so that the binary and the XML forms accept the same values.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Plist/ValeurPlist.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>

namespace AuralinAirPlay::LecturePlist {

// Levels of lists and dictionaries below the root dictionary; far deeper than any speaker writes, far
// shallower than the stack allows.
inline constexpr int profondeurMax = 64;

// The reader's own reasons are dropped: only the size of what was refused is reported.
ErreurAirPlay illisible(std::size_t octets);
ErreurAirPlay sansDictionnaire();

// A "bplist00" document.
ValeurPlist binaire(OctetsVue octets);
// An XML document whose root element is <plist>.
ValeurPlist xml(OctetsVue octets);

} // namespace AuralinAirPlay::LecturePlist
