/*
 * Builds a response's wire bytes and reads back its CSeq and property-list body, leaving message
 * assembly to a function that requests share.
 */
#include "airplay/Rtsp/ReponseRTSP.hpp"

#include "airplay/Rtsp/CorpsPlist.hpp"
#include "airplay/Plist/PlistBinaire.hpp"
#include "airplay/Rtsp/TexteRTSP.hpp"
#include "fondation/Nombres.hpp"

namespace AuralinAirPlay {

std::optional<std::int64_t> ReponseRTSP::cseq() const {
    const auto valeur = entetes["CSeq"];
    if (!valeur) return std::nullopt;
    return TexteRTSP::entier(TexteRTSP::sansBlancs(*valeur));
}

Octets ReponseRTSP::encode() const {
    // The computed length goes into a copy, so encoding never alters the response's own headers.
    auto envoyees = entetes;
    envoyees.regle("Content-Length", Auralin::texteEntier(static_cast<std::int64_t>(corps.size())));
    auto ligne = protocole + " " + Auralin::texteEntier(statut);
    // Without a reason the line ends at the status, as in "RTSP/1.0 200", with no trailing space.
    if (!raison.empty()) ligne += " " + raison;
    return assembleMessageRTSP(ligne, envoyees, corps);
}

void ReponseRTSP::metCorpsPlist(const DictionnairePlist& dictionnaire) {
    AuralinAirPlay::metCorpsPlist(entetes, corps, dictionnaire);
}

DictionnairePlist ReponseRTSP::plist() const {
    return PlistBinaire::decode(corps);
}

} // namespace AuralinAirPlay
