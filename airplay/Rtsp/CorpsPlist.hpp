#pragma once
// A binary property list as the body of a request or a response: the bytes and the Content-Type that names
// them go together.

#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Rtsp/TypeContenu.hpp"
#include "airplay/Plist/ValeurPlist.hpp"

#include <string>

namespace AuralinAirPlay {

inline void metCorpsPlist(EntetesRTSP& entetes, Octets& corps, const DictionnairePlist& dictionnaire) {
    corps = PlistBinaire::encode(dictionnaire);
    entetes.regle("Content-Type", std::string(TypeContenu::plistBinaire));
}

} // namespace AuralinAirPlay
