// The speaker's side of the event channel, once decrypted: requests cut at arbitrary places, each one
// counted under its nature (a property-list body's "type" word) and answered. Whatever the bytes, every
// request taken gets an answer that is one well-formed 200 head and nothing else.

#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"
#include "airplay/Session/SessionCanalEvenements.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace AuralinAirPlay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    // The first byte chooses the size of the reads.
    const std::size_t morceau = 1 + donnees[0];
    const OctetsVue flux(donnees + 1, taille - 1);

    LecteurMessagesRTSP lecteur;
    for (std::size_t debut = 0; debut < flux.size(); debut += morceau) {
        lecteur.ajoute(flux.subspan(debut, std::min(morceau, flux.size() - debut)));
        try {
            while (auto requete = lecteur.requeteSuivante()) {
                const auto nature = SessionCanalEvenements::nature(*requete);
                if (nature.empty() && requete->corps.empty()) std::abort(); // only a "type" can be empty
                const auto octets = SessionCanalEvenements::reponse(*requete);
                const std::string_view reponse(reinterpret_cast<const char*>(octets.data()), octets.size());
                if (!reponse.starts_with(requete->protocole + " 200 OK\r\nServer: Auralin/1\r\n") ||
                    !reponse.ends_with("Content-Length: 0\r\n\r\n"))
                    std::abort();
            }
        } catch (const ErreurAirPlay& e) {
            // The channel ends on an unreadable request; nothing else may escape.
            if (e.cas() != ErreurAirPlay::Cas::messageIllisible) std::abort();
            return 0;
        }
    }
    return 0;
}
