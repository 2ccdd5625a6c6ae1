/*
 * Renders headers, bodies and whole responses as text for the log, each header value passing
 * through one masking test first.
 */
#include "airplay/Rtsp/ResumeRTSP.hpp"

#include "airplay/Commun/Journal.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace AuralinAirPlay::ResumeRTSP {

namespace {

// A header that carries a secret must be listed here, otherwise its value is logged in full.
constexpr std::array<std::string_view, 4> entetesMasques{"authorization", "www-authenticate",
                                                         "apple-challenge", "apple-response"};

bool estMasque(std::string_view nom) {
    return std::any_of(entetesMasques.begin(), entetesMasques.end(),
                       [&](std::string_view masque) { return memeNomEntete(nom, masque); });
}

} // namespace

std::string entetes(const EntetesRTSP& entetes) {
    std::string texte = "[";
    for (const auto& [nom, valeur] : entetes) {
        // Before the first pair the text holds just the bracket, so a longer text means a
        // separator is due: "[a=1, b=2]".
        if (texte.size() > 1) texte += ", ";
        texte += nom + "=" + (estMasque(nom) ? Journal::masque(valeur) : valeur);
    }
    return texte + "]";
}

std::string corps(OctetsVue corps, const EntetesRTSP& entetes) {
    if (corps.empty()) return {};
    return " corps " + Auralin::texteEntier(static_cast<std::int64_t>(corps.size())) + " octets " +
           entetes["Content-Type"].value_or("");
}

// The body summary brings its own leading space, so an empty body adds nothing after the closing
// bracket.
std::string reponse(const ReponseRTSP& reponse) {
    return reponse.protocole + " " + Auralin::texteEntier(reponse.statut) + " " + reponse.raison + " " +
           entetes(reponse.entetes) + corps(reponse.corps, reponse.entetes);
}

} // namespace AuralinAirPlay::ResumeRTSP
