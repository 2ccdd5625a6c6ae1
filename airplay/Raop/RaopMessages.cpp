/*
 * Turns values into the bytes and texts of the exchange, and one text back into values. The
 * builders join pieces with `texteEntier` and hand the result to `octets` when a body is wanted;
 * `parametres` goes the other way, cutting a header value into pairs with `coupe` and normalising
 * the keys with `cle`. The functions share no state and need no order of calls. Only
 * `corpsAuthSetup` has a throw of its own.
 */
#include "airplay/Raop/RaopMessages.hpp"

#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Commun/TexteUnicode.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"
#include "fondation/Nombres.hpp"

#include <openssl/evp.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

namespace AuralinAirPlay::RaopMessages {

namespace {

using Auralin::texteEntier;

// The colon alone decides and the address is not parsed, so a host name or an empty text counts as
// IP4.
std::string_view famille(std::string_view adresse) { return adresse.find(':') == std::string_view::npos ? "IP4" : "IP6"; }

Octets octets(std::string_view texte) { return Octets(texte.begin(), texte.end()); }

// "name<sep>value": separators at the very start are passed over, the name runs to the next separator and
// the value is all that follows it; none without a value.
std::optional<std::pair<std::string_view, std::string_view>> coupe(std::string_view piece, char separateur) {
    // With '=' as separator, "=a=b=c" gives debut 1 and position 2, hence "a" and "b=c". Both
    // views point into the caller's text, which must outlive them.
    const auto debut = piece.find_first_not_of(separateur);
    if (debut == std::string_view::npos) return std::nullopt;
    const auto position = piece.find(separateur, debut);
    if (position == std::string_view::npos || position + 1 == piece.size()) return std::nullopt;
    return std::pair(piece.substr(debut, position - debut), piece.substr(position + 1));
}

// Since keys are stored in this form, a lookup must use lower case: "Control_Port" is found under
// "control_port".
std::string cle(std::string_view nom) { return TexteUnicode::enMinuscules(TexteUnicode::sansBlancs(nom)); }

struct LibereCle {
    void operator()(EVP_PKEY* cle) const { EVP_PKEY_free(cle); }
};

} // namespace

std::string sdp(std::uint32_t identifiant, std::string_view locale, std::string_view distante, bool ligneVide) {
    std::string texte;
    // The order is that of SDP: session lines first, then the media line, then the attributes that
    // describe it. The payload number 96 ties the last three lines together and must stay the same
    // in each.
    for (const std::string& ligne : {
             std::string("v=0"),
             "o=iTunes " + texteEntier(identifiant) + " 0 IN " + std::string(famille(locale)) + " " + std::string(locale),
             std::string("s=iTunes"),
             "c=IN " + std::string(famille(distante)) + " " + std::string(distante),
             std::string("t=0 0"),
             std::string("m=audio 0 RTP/AVP 96"),
             std::string("a=rtpmap:96 AppleLossless"),
             "a=fmtp:96 " + AudioConfigurationALAC::attendue().fmtp(),
         })
        texte += ligne + "\r\n";
    if (ligneVide) texte += "\r\n";
    return texte;
}

std::string transport(std::uint16_t portControle, std::uint16_t portTemps, bool interleaved) {
    return std::string("RTP/AVP/UDP;unicast;") + (interleaved ? "interleaved=0-1;" : "") +
           "mode=record;control_port=" + texteEntier(portControle) + ";timing_port=" + texteEntier(portTemps);
}

std::map<std::string, std::string> parametres(std::string_view transport) {
    std::map<std::string, std::string> resultat;
    // For "a=1;b=2", the first turn cuts [0, 3) and moves to 4; the second finds no ';', so npos
    // is brought down to the size, 7, and debut becomes 8, which ends the loop. Empty pieces, as
    // in ";;", are dropped by `coupe`.
    for (std::size_t debut = 0; debut < transport.size();) {
        const auto fin = std::min(transport.find(';', debut), transport.size());
        const auto piece = transport.substr(debut, fin - debut);
        debut = fin + 1;
        if (const auto paire = coupe(piece, '='))
            resultat.insert_or_assign(cle(paire->first), std::string(TexteUnicode::sansBlancs(paire->second)));
    }
    return resultat;
}

std::string infoRTP(std::uint16_t sequence, std::uint32_t horodatage) {
    return "seq=" + texteEntier(sequence) + ";rtptime=" + texteEntier(horodatage);
}

Octets corpsVolume(double decibels) { return octets("volume: " + Auralin::texteFixe(decibels, 0, 6) + "\r\n"); }

Octets corpsVolumeTemoin(double decibels) {
    // Infinities and NaN have no decimal point when written, so the code below would append ".0"
    // to them.
    if (!std::isfinite(decibels)) return octets("volume: " + Auralin::texteDouble(decibels));
    // Shortest round-trip digits in fixed notation: never an exponent, whatever the magnitude.
    char tampon[400];
    // The longest fixed form of a double stays under 330 characters, so the buffer cannot run out
    // and the error code is not read.
    const auto fin = std::to_chars(tampon, tampon + sizeof tampon, decibels, std::chars_format::fixed).ptr;
    std::string texte(tampon, fin);
    // A whole number comes out without a point: -21 gives "-21", then "-21.0", while "-21.5" is
    // left as it is.
    if (texte.find('.') == std::string::npos) texte += ".0";
    return octets("volume: " + texte);
}

Octets corpsProgress(std::uint32_t debut, std::uint32_t maintenant, std::uint32_t fin) {
    return octets("progress: " + texteEntier(debut) + "/" + texteEntier(maintenant) + "/" + texteEntier(fin));
}

Octets corpsDMAPVide() { return {'m', 'l', 'i', 't', 0, 0, 0, 0}; }

Octets corpsAuthSetup() {
    const std::unique_ptr<EVP_PKEY, LibereCle> paire(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    // One leading byte, then the 32 bytes of an X25519 public key.
    Octets corps(33);
    corps[0] = authSetupSansChiffrement;
    // Goes in as the room left after the first byte and comes back as the number of bytes written.
    // The null test on the pair must stay first, so that the key is read only when it exists.
    std::size_t longueur = 32;
    if (!paire || EVP_PKEY_get_raw_public_key(paire.get(), corps.data() + 1, &longueur) != 1 || longueur != 32)
        throw ErreurAirPlay::chiffrement("clé X25519 de l'auth-setup impossible à produire");
    return corps;
}

} // namespace AuralinAirPlay::RaopMessages
