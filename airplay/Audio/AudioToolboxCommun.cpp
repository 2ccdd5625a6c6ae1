#include "airplay/Audio/AudioToolboxCommun.hpp"

#include "fondation/Nombres.hpp"

namespace AuralinAirPlay::AudioToolboxCommun {

std::string texte(AuralinPlateforme::StatutAudio statut) {
    const auto bits = static_cast<std::uint32_t>(statut);
    std::string caracteres;
    for (int decalage = 24; decalage >= 0; decalage -= 8) {
        const auto octet = static_cast<char>((bits >> decalage) & 0xFF);
        if (octet < 32 || octet > 126) {
            const auto explication = AuralinPlateforme::explicationStatut(statut);
            return Auralin::texteEntier(statut) + (explication ? " (" + *explication + ")" : "");
        }
        caracteres += octet;
    }
    return "'" + caracteres + "' (" + Auralin::texteEntier(statut) + ")";
}

} // namespace AuralinAirPlay::AudioToolboxCommun
