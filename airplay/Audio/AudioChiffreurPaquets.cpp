/*
 * Seals audio into packets under one random key, drawn at construction and wiped at destruction. A
 * packet is the RTP header in clear, the sealed audio, its tag, then the counter that gave the
 * nonce; compteur_ is the state that links successive calls.
 */
#include "airplay/Audio/AudioChiffreurPaquets.hpp"

#include "airplay/Audio/AudioFormatAirPlay.hpp"
#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace AuralinAirPlay {

namespace {

Octets cleAleatoire() {
    Octets cle(AudioFormatAirPlay::octetsCle);
    if (RAND_bytes(cle.data(), static_cast<int>(cle.size())) != 1)
        throw ErreurAirPlay::chiffrement("clé audio aléatoire impossible : " +
                                         ChaCha20Poly1305::texteErreur());
    return cle;
}

} // namespace

AudioChiffreurPaquets::AudioChiffreurPaquets()
    : cle_(cleAleatoire()), scelleur_(cle_, ChaCha20Poly1305::Sens::scellement) {}

AudioChiffreurPaquets::~AudioChiffreurPaquets() {
    OPENSSL_cleanse(cle_.data(), cle_.size());
}

EchecAudio AudioChiffreurPaquets::scelle(const AudioEnTeteRTP& enTete, OctetsVue audio, Octets& paquet) {
    paquet.clear();
    paquet.reserve(AudioEnTeteRTP::taille + audio.size() + AudioFormatAirPlay::surcoutChiffrement);
    enTete.ajoute(paquet);
    // Leaves room for all but the counter. vue is taken after this resize and used before the
    // counter is appended, since growing the buffer could move it.
    paquet.resize(AudioEnTeteRTP::taille + audio.size() + AudioFormatAirPlay::octetsEtiquette);
    const std::span<std::uint8_t> vue(paquet);
    // Header bytes 4 to 11 are the timestamp and SSRC big-endian: the authenticated data, already written.
    if (!scelleur_.scelle(ChaCha20Poly1305::nonce(compteur_), vue.subspan(4, 8), audio,
                          vue.subspan(AudioEnTeteRTP::taille, audio.size()), vue.last<AudioFormatAirPlay::octetsEtiquette>()))
        return ErreurAirPlay::chiffrement("chiffrement d'un paquet audio impossible : " +
                                          ChaCha20Poly1305::texteErreur());
    // Carries the value the nonce was made from, so it is written before the increment; a failed
    // call leaves compteur_ unchanged.
    ajoute(paquet, compteur_, OrdreOctets::petitBoutiste);
    ++compteur_;
    return std::nullopt;
}

} // namespace AuralinAirPlay
