#pragma once
// One-line summaries of RTSP messages for the log. The values of the headers that carry credentials or
// challenges are written as their length only.

#include "airplay/Rtsp/EntetesRTSP.hpp"
#include "airplay/Commun/Octets.hpp"
#include "airplay/Rtsp/ReponseRTSP.hpp"

#include <string>

namespace AuralinAirPlay::ResumeRTSP {

// "[nom=valeur, …]", masked values as "<n caractères masqués>".
std::string entetes(const EntetesRTSP& entetes);
// Empty for an empty body, else " corps " + its size + " octets " + its Content-Type.
std::string corps(OctetsVue corps, const EntetesRTSP& entetes);
// "RTSP/1.0 200 OK [..]" and the body summary.
std::string reponse(const ReponseRTSP& reponse);

} // namespace AuralinAirPlay::ResumeRTSP
