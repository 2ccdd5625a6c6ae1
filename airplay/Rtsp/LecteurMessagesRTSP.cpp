/*
 * Cuts a stream of bytes into whole messages: ajoute piles up what arrives, messageSuivant takes
 * one message off the front, and reponseSuivante or requeteSuivante then reads its start line. An
 * incomplete message gives none and stays in the buffer, so the next call parses its head again. A
 * malformed head throws with its bytes still in place, whereas a bad start line is found after its
 * message was removed.
 */
#include "airplay/Rtsp/LecteurMessagesRTSP.hpp"

#include "airplay/Rtsp/TexteRTSP.hpp"
#include "airplay/Commun/Utf8.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/CasseASCII.hpp"
#include "fondation/Caracteres.hpp"
#include "fondation/Nombres.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace AuralinAirPlay {

namespace {

constexpr std::array<std::uint8_t, 4> finDesEntetes{'\r', '\n', '\r', '\n'};

// UTF-8 when it is, otherwise ISO-8859-1, where every byte is a character: the fallback cannot fail.
std::string texteDeTete(OctetsVue octets) {
    std::string texte(octets.begin(), octets.end());
    if (Utf8::valide(texte)) return texte;
    // Each byte is its own code point here: 0xE9 becomes é, which takes two bytes in UTF-8.
    texte.clear();
    for (const auto octet : octets)
        Utf8::ajoute(texte, octet);
    return texte;
}

// The pieces are views into `texte`, which must outlive them. Even an empty text gives one piece,
// so messageSuivant can take the first without a check.
std::vector<std::string_view> lignes(std::string_view texte) {
    std::vector<std::string_view> morceaux;
    for (std::size_t debut = 0;;) {
        const auto fin = texte.find("\r\n", debut);
        morceaux.push_back(
            texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
        if (fin == std::string_view::npos) return morceaux;
        debut = fin + 2;
    }
}

// Splits at blanks into at most `maximum` fields, runs of blanks counting as one separator; the last field
// is the rest of the line after exactly one blank, so a status reason keeps its own leading blanks.
std::vector<std::string_view> champs(std::string_view ligne, std::size_t maximum) {
    std::vector<std::string_view> resultat;
    std::size_t debut = 0;
    // Stops when one field is left to fill: with a maximum of 3, "RTSP/1.0 404 Not Found" gives
    // "RTSP/1.0", "404" and "Not Found".
    for (std::size_t i = 0; i < ligne.size() && resultat.size() + 1 < maximum; ++i) {
        if (ligne[i] != ' ') continue;
        if (i > debut) resultat.push_back(ligne.substr(debut, i - debut));
        debut = i + 1;
    }
    // A line ending in a blank adds no empty field: "RTSP/1.0 200 " gives two, and the reason is
    // then empty.
    if (debut < ligne.size()) resultat.push_back(ligne.substr(debut));
    return resultat;
}

ErreurAirPlay illisible(std::string texte) {
    return ErreurAirPlay::messageIllisible(std::move(texte));
}

} // namespace

void LecteurMessagesRTSP::ajoute(OctetsVue octets) {
    tampon_.insert(tampon_.end(), octets.begin(), octets.end());
}

Octets LecteurMessagesRTSP::retireTout() {
    // Even the start of an unfinished message goes, so bytes handed elsewhere are not parsed here
    // as well.
    return std::exchange(tampon_, {});
}

std::optional<LecteurMessagesRTSP::Message> LecteurMessagesRTSP::messageSuivant(std::int64_t corpsMaxMessage) {
    const auto marqueur =
        std::search(tampon_.begin(), tampon_.end(), finDesEntetes.begin(), finDesEntetes.end());
    if (marqueur == tampon_.end()) {
        // Applies while the end marker is missing, so headers that never end cannot make the
        // buffer grow without limit.
        if (tampon_.size() > enteteMax)
            throw illisible("en-têtes de plus de " + Auralin::texteEntier(enteteMax) + " octets");
        return std::nullopt;
    }
    const auto tailleTete = static_cast<std::size_t>(marqueur - tampon_.begin());
    const auto texte = texteDeTete(OctetsVue(tampon_).first(tailleTete));

    Message message;
    const auto morceaux = lignes(texte);
    message.ligneDeDepart = std::string(morceaux.front());
    for (auto ligne = morceaux.begin() + 1; ligne != morceaux.end(); ++ligne) {
        if (ligne->empty()) continue;
        // The first colon divides the line, so a value such as "a:b" keeps its own.
        const auto deuxPoints = ligne->find(':');
        if (deuxPoints == std::string_view::npos) throw illisible("en-tête sans deux-points");
        // Repeated lines are kept, and the look-ups below read the first of them.
        message.entetes.ajoute(std::string(TexteRTSP::sansBlancs(ligne->substr(0, deuxPoints))),
                               std::string(TexteRTSP::sansBlancs(ligne->substr(deuxPoints + 1))));
    }

    // The end of the body is found by Content-Length alone, so another transfer coding is refused.
    if (const auto codage = message.entetes["Transfer-Encoding"]) {
        if (!Auralin::egauxSansCasseASCII(*codage, "identity")) throw illisible("corps « " + *codage + " » reçu de l'enceinte, non lu");
    }

    // Without a Content-Length the body is empty, and what follows the head counts as the next
    // message.
    std::int64_t longueurCorps = 0;
    if (const auto valeur = message.entetes["Content-Length"]) {
        const auto lue = TexteRTSP::entier(*valeur);
        if (!lue || *lue < 0 || *lue > corpsMax)
            throw illisible("Content-Length invalide : " +
                            std::string(Auralin::premiersCaracteres(*valeur, 20)));
        // The caller's own limit, tested on the announced length: an oversized body fails at once
        // instead of being waited for.
        if (*lue > corpsMaxMessage)
            throw illisible("corps de " + Auralin::texteEntier(*lue) + " octets annoncé, au plus " +
                            Auralin::texteEntier(corpsMaxMessage) + " attendus");
        longueurCorps = *lue;
    }

    const auto debutCorps = tailleTete + finDesEntetes.size();
    // The subtraction cannot wrap, since the marker was found inside the buffer. Nothing has been
    // removed yet, so the next call starts over with more bytes.
    if (tampon_.size() - debutCorps < static_cast<std::size_t>(longueurCorps)) return std::nullopt;
    const auto finCorps = tampon_.begin() + static_cast<std::ptrdiff_t>(debutCorps) + longueurCorps;
    message.corps.assign(tampon_.begin() + static_cast<std::ptrdiff_t>(debutCorps), finCorps);
    // Done last, because it invalidates the iterators used above. With a head of 100 bytes and a
    // body of 20, 124 bytes go; a buffer of 130 keeps 6 for the next message.
    tampon_.erase(tampon_.begin(), finCorps);
    return message;
}

std::optional<ReponseRTSP> LecteurMessagesRTSP::reponseSuivante(std::int64_t corpsMaxReponse) {
    auto message = messageSuivant(corpsMaxReponse);
    if (!message) return std::nullopt;
    const auto& ligne = message->ligneDeDepart;
    const auto morceaux = champs(ligne, 3);
    // The reason may be missing, so two fields are enough. With fewer, `statut` is empty and the
    // test below stops before reading a first field that an empty line does not have.
    const auto statut = morceaux.size() >= 2 ? TexteRTSP::entier(morceaux[1]) : std::nullopt;
    // A status beyond the range of int is as unreadable as no number at all.
    if (!statut || morceaux[0].find('/') == std::string_view::npos || *statut < INT32_MIN ||
        *statut > INT32_MAX)
        throw illisible("ligne de statut illisible : " + std::string(Auralin::premiersCaracteres(ligne, 80)));
    // The fields view the start line, which stays in `message` while the headers and body are
    // moved out.
    return ReponseRTSP(static_cast<int>(*statut),
                       morceaux.size() == 3 ? std::string(morceaux[2]) : std::string(),
                       std::string(morceaux[0]), std::move(message->entetes), std::move(message->corps));
}

std::optional<RequeteRTSP> LecteurMessagesRTSP::requeteSuivante() {
    auto message = messageSuivant(corpsMax);
    if (!message) return std::nullopt;
    const auto& ligne = message->ligneDeDepart;
    // No limit on the count: a fourth field gets the line refused instead of being folded into the
    // third.
    const auto morceaux = champs(ligne, SIZE_MAX);
    if (morceaux.size() != 3 || morceaux[2].find('/') == std::string_view::npos)
        throw illisible("ligne de requête illisible : " +
                        std::string(Auralin::premiersCaracteres(ligne, 80)));
    // Read beforehand, because the order in which the call below fills its parameters is
    // unspecified and the headers are moved there.
    const bool numerotee = message->entetes.contient("CSeq");
    return RequeteRTSP(std::string(morceaux[0]), std::string(morceaux[1]), std::string(morceaux[2]),
                       std::move(message->entetes), std::move(message->corps), numerotee);
}

} // namespace AuralinAirPlay
