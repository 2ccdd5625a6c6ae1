// Bytes from a speaker, cut into reads at arbitrary places: the reader must either give messages, wait, or
// fail with its error, and a failure must repeat with the buffer untouched.

#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    // The first byte chooses the read size and whether requests or responses are read.
    const bool requetes = donnees[0] & 0x80;
    const std::size_t morceau = 1 + (donnees[0] & 0x7F);
    const OctetsVue flux(donnees + 1, taille - 1);

    LecteurMessagesRTSP lecteur;
    for (std::size_t debut = 0; debut < flux.size(); debut += morceau) {
        lecteur.ajoute(flux.subspan(debut, std::min(morceau, flux.size() - debut)));
        for (;;) {
            const auto avant = lecteur.octetsEnAttente();
            try {
                const bool message =
                    requetes ? lecteur.requeteSuivante().has_value() : lecteur.reponseSuivante().has_value();
                if (!message) break;
                if (lecteur.octetsEnAttente() >= avant) std::abort(); // a message always consumes bytes
            } catch (const ErreurAirPlay& e) {
                if (e.cas() != ErreurAirPlay::Cas::messageIllisible) std::abort();
                // Unreadable start lines are consumed; framing failures leave everything in place.
                if (lecteur.octetsEnAttente() == avant) return 0;
            }
        }
    }
    return 0;
}
