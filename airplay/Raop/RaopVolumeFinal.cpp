/*
 * Words the outcome of closing a session as one French phrase per case; the read-back flag counts
 * only where the level was given back.
 */
#include "airplay/Raop/RaopVolumeFinal.hpp"

#include "fondation/Nombres.hpp"

namespace AuralinAirPlay {

std::string RaopVolumeFinal::description() const {
    const std::string niveau = Auralin::texteFixe(decibels_, 0, 1) + " dB";
    switch (cas_) {
    case Cas::nonTouche:
        return "volume non touché";
    case Cas::laisse:
        return "volume laissé à " + niveau;
    case Cas::remis:
        return "volume remis à " + niveau + (confirme_ ? ", relu sur l'enceinte" : ", acquitté sans relecture");
    case Cas::nonRemis:
        return "volume non remis : valeur d'origine " + niveau;
    }
    // Reached only by a value outside the four cases.
    return {};
}

} // namespace AuralinAirPlay
