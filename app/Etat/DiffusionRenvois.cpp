// Other apps' streams that a capture sent back to the computer: they came onto its sink (the sound server's
// memory sends every app of the captured one's kind there), and the log says so.

#include "app/Etat/Diffusion.hpp"

#include "airplay/Commun/NomJournal.hpp"

#include "fondation/VoieRetour.hpp"

namespace Auralin {

void Diffusion::suisRenvois(Capture& capture) {
    capture.quandRenvoi([faible = weak_from_this(), principal = VoieRetour(principal_)](const std::string& qui) {
        principal.poste([faible, qui] {
            if (const auto diffusion = faible.lock()) diffusion->noteRenvoi(qui);
        });
    });
}

void Diffusion::noteRenvoi(const std::string& qui) {
    const auto omis = renvois_.autorise(HorlogeContinue::now());
    if (!omis) return;
    journal_(
        "capture : un flux " +
        (qui.empty() ? std::string("d'un programme sans identifiant")
                     : "de « " + AuralinAirPlay::Journal::nomBorne(qui) + " »") +
        ", autre que l'app suivie, est arrivé sur la sortie de capture : rendu à la sortie de l'ordinateur" +
        LimiteurJournal::suffixe(*omis));
}

} // namespace Auralin
