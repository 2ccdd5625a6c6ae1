/*
 * Builds a request's wire bytes and converts its body to and from a property list, through the
 * same helpers as responses.
 */
#include "airplay/Rtsp/RequeteRTSP.hpp"

#include "airplay/Rtsp/CorpsPlist.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "fondation/Nombres.hpp"

namespace AuralinAirPlay {

Octets RequeteRTSP::encode() const {
    auto envoyees = entetes;
    // The null option stands for no header at all, so a bodyless request goes out without the "0"
    // a response would carry.
    envoyees.regle("Content-Length",
                   corps.empty()
                       ? std::nullopt
                       : std::optional(Auralin::texteEntier(static_cast<std::int64_t>(corps.size()))));
    return assembleMessageRTSP(methode + " " + url + " " + protocole, envoyees, corps);
}

void RequeteRTSP::metCorpsPlist(const DictionnairePlist& dictionnaire) {
    AuralinAirPlay::metCorpsPlist(entetes, corps, dictionnaire);
}

DictionnairePlist RequeteRTSP::plist() const {
    return PlistBinaire::decode(corps);
}

} // namespace AuralinAirPlay
