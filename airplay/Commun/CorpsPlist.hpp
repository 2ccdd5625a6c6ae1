#pragma once
// A binary property list as the body of a request or a response: the bytes and the Content-Type that names
// them go together.

#include "airplay/Commun/EntetesRTSP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Commun/PlistBinaire.hpp"
#include "airplay/Commun/TypeContenu.hpp"
#include "airplay/Commun/ValeurPlist.hpp"

#include <string>

namespace AuralinAirPlay {

inline void metCorpsPlist(EntetesRTSP& entetes, Octets& corps, const DictionnairePlist& dictionnaire) {
    corps = PlistBinaire::encode(dictionnaire);
    entetes.regle("Content-Type", std::string(TypeContenu::plistBinaire));
}

} // namespace AuralinAirPlay
