/*
 * Splits a sealed audio packet into header, ciphertext, tag and trailing counter, then checks and
 * decrypts it with the stream key. The size is tested before anything else because the later
 * slices are computed by subtraction. The clear payload is returned along with the header and
 * counter only when the tag is accepted; the other outcomes throw.
 */
#include "airplay/Audio/AudioDechiffreurPaquets.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Commun/ChaCha20Poly1305.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>

namespace AuralinAirPlay {

namespace {
constexpr std::size_t octetsCle = AudioFormatAirPlay::octetsCle;
constexpr std::size_t octetsEtiquette = AudioFormatAirPlay::octetsEtiquette;
constexpr std::size_t octetsNonce = AudioFormatAirPlay::octetsNonceTransmis;
constexpr std::size_t octetsEnTete = AudioEnTeteRTP::taille;
// The size of a packet with an empty payload: 12 + 16 + 8 = 36 bytes.
constexpr std::size_t tailleMinimale = octetsEnTete + octetsEtiquette + octetsNonce;
} // namespace

AudioDechiffreurPaquets::AudioDechiffreurPaquets(OctetsVue cle) : cle_(cle.begin(), cle.end()) {
    if (cle.size() != octetsCle)
        throw ErreurAirPlay::chiffrement("clé audio de " + std::to_string(cle.size()) + " octets, " +
                                         std::to_string(octetsCle) + " attendus");
}

AudioPaquetLu AudioDechiffreurPaquets::ouvre(OctetsVue paquet) const {
    if (paquet.size() < tailleMinimale)
        throw ErreurAirPlay::messageIllisible("paquet audio de " + std::to_string(paquet.size()) +
                                              " octets, au moins " + std::to_string(tailleMinimale) +
                                              " attendus");
    AudioPaquetLu lu{AudioEnTeteRTP::lisant(paquet), 0, {}};
    // The counter occupies the last 8 bytes and is little-endian, unlike the big-endian RTP
    // fields.
    const auto compteur = lit<std::uint64_t>(paquet, static_cast<std::ptrdiff_t>(paquet.size() - octetsNonce),
                                             OrdreOctets::petitBoutiste);
    if (!compteur) throw ErreurAirPlay::messageIllisible("nonce absent du paquet audio");
    lu.compteurNonce = *compteur;

    // Ciphertext and tag together. For a packet of 100 bytes this is 100 - 36 + 16 = 80 bytes from
    // offset 12, that is 64 of ciphertext and 16 of tag, and the counter starts at 92.
    const OctetsVue scelle = paquet.subspan(octetsEnTete, paquet.size() - tailleMinimale + octetsEtiquette);
    const OctetsVue chiffre = scelle.first(scelle.size() - octetsEtiquette);
    lu.audio.resize(chiffre.size());
    // A new opener for each call keeps this method const and lets no cipher state pass from one
    // packet to the next.
    ChaCha20Poly1305 ouvreur(cle_, ChaCha20Poly1305::Sens::ouverture);
    // Bytes 4 to 11, the timestamp and SSRC, are the additional authenticated data and must match
    // what the sender authenticated, or the tag is refused.
    switch (ouvreur.ouvre(ChaCha20Poly1305::nonce(lu.compteurNonce), paquet.subspan(4, 8), chiffre,
                          scelle.last<octetsEtiquette>(), lu.audio)) {
    case ChaCha20Poly1305::Ouverture::reussie:
        return lu;
    case ChaCha20Poly1305::Ouverture::etiquetteFausse:
        throw ErreurAirPlay::chiffrement("étiquette refusée : paquet audio altéré ou mauvaise clé");
    case ChaCha20Poly1305::Ouverture::refusee:
        break;
    }
    throw ErreurAirPlay::chiffrement("déchiffrement d'un paquet audio impossible : " +
                                     ChaCha20Poly1305::texteErreur());
}

} // namespace AuralinAirPlay
