/*
 * Puts each point of difference into words and reads a set of points from text. The wording comes
 * from a table indexed by the enumerator's value. The reading splits at commas, normalises each
 * piece and sorts it into known points or unknown words.
 */
#include "airplay/Raop/RaopEcartTemoin.hpp"

#include "airplay/Commun/TexteUnicode.hpp"

#include <algorithm>

namespace AuralinAirPlay {

namespace {

// Row order must follow the enumerators, since nothing else ties a row to its point: trames has
// value 13 and takes the fourteenth row.
constexpr std::array<FormesEcart, 15> lesFormes{{
    {"auth-setup en HTTP/1.1", "auth-setup en RTSP/1.0"},
    {"pas d'OPTIONS avant l'ANNOUNCE", "OPTIONS * avant l'ANNOUNCE"},
    {"SDP sans ligne vide finale", "SDP terminé par une ligne vide"},
    {"Transport avec interleaved=0-1", "Transport sans interleaved"},
    {"volume réglé juste après le SETUP (« volume: -21.0 », sans Session)",
     "volume réglé pendant un silence après le RECORD, relu par GET_PARAMETER (« volume: -21.000000 », Session)"},
    {"le son part dès le FLUSH, horodatages continus", "1,7 s de silence de la session, puis saut d'horodatage"},
    {"première synchro avant le RECORD", "première synchro après le RECORD"},
    {"SET_PARAMETER progress avant le RECORD : début/début/début + durée du fichier",
     "SET_PARAMETER progress juste après le RECORD : début = maintenant = fin (flux sans fin, "
     "forme et place qu'emploie un autre expéditeur AirPlay)"},
    {"SET_PARAMETER DMAP (mlit, RTP-Info) avant le RECORD", "pas de métadonnées"},
    {"POST /feedback avant le RECORD, maintien /feedback toutes les 25 s", "maintien OPTIONS * toutes les 10 s"},
    {"RECORD nu", "RECORD avec Range, RTP-Info et Session"},
    {"FLUSH juste après le RECORD (RTP-Info du premier paquet)", "pas de FLUSH avant le son"},
    {"bit de marque sur le premier paquet (80 e0)", "aucun bit de marque (80 60)"},
    {"trames ALAC non compressées (20 00 02)", "trames ALAC compressées (20 00 00 04)"},
    {"réponses de temps : réception = émission", "réponses de temps : réception à l'arrivée, émission au départ"},
}};

} // namespace

FormesEcart formes(RaopEcartTemoin ecart) noexcept { return lesFormes[static_cast<std::size_t>(ecart)]; }

ListeEcarts listeEcartsTemoin(std::string_view texte) {
    ListeEcarts liste;
    // "sdp,,Foo" gives "sdp", an empty piece that is skipped, and "Foo", kept as the unknown
    // "foo"; debut then reaches 9, past the size of 8, and the loop ends.
    for (std::size_t debut = 0; debut <= texte.size();) {
        // Capping npos at the text's size keeps virgule + 1 from wrapping to 0, which would
        // restart the loop.
        const auto virgule = std::min(texte.find(',', debut), texte.size());
        const auto piece = texte.substr(debut, virgule - debut);
        debut = virgule + 1;
        if (piece.empty()) continue;
        std::string nom = TexteUnicode::enMinuscules(TexteUnicode::sansBlancs(piece));
        if (const auto ecart = ecartTemoinDepuisValeurBrute(nom))
            liste.ecarts.insert(*ecart);
        else
            liste.inconnus.push_back(std::move(nom));
    }
    return liste;
}

} // namespace AuralinAirPlay
