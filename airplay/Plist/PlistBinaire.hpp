#pragma once
// The library's property-list codec: a dictionary with text keys to the binary format (bplist00) and back.
// The reader also takes the XML form. Its input comes from any host on the local network, so every offset,
// count and reference is checked, reference cycles are refused and nesting is bounded.

#include "airplay/Commun/Octets.hpp"
#include "airplay/Plist/ValeurPlist.hpp"

namespace AuralinAirPlay::PlistBinaire {

// Fails with messageIllisible("plist impossible à encoder : …") when a text is not UTF-8.
Octets encode(const DictionnairePlist& dictionnaire);

// Fails with messageIllisible: "plist illisible (n octets)" when the bytes are not a property list,
// "plist sans dictionnaire à la racine" when its root is not a dictionary with text keys.
DictionnairePlist decode(OctetsVue octets);

} // namespace AuralinAirPlay::PlistBinaire
