#pragma once
// The sealer of one AirPlay 2 audio stream: a fresh random key, given to the receiver at stream setup, and a
// nonce counter that only grows, so that no counter value is ever used twice under one key.
//
// Sealed packet: the 12-byte RTP header as given, the ChaCha20-Poly1305 ciphertext of the payload, the tag,
// then the counter (8 bytes, little-endian). The tag covers the header's timestamp and SSRC, not its first 4
// bytes (version, marker, payload type, sequence number).

#include "airplay/Audio/AudioEnTeteRTP.hpp"
#include "airplay/Audio/ResultatAudio.hpp"
#include "airplay/Commun/ChaCha20Poly1305.hpp"
#include "airplay/Commun/Octets.hpp"

#include <cstdint>

namespace AuralinAirPlay {

class AudioChiffreurPaquets {
public:
    // Draws the key from the system's cryptographic generator; fails with `chiffrement` only when that
    // generator cannot give one (a stream must never go out under a predictable key).
    AudioChiffreurPaquets();
    ~AudioChiffreurPaquets();
    AudioChiffreurPaquets(const AudioChiffreurPaquets&) = delete;
    AudioChiffreurPaquets& operator=(const AudioChiffreurPaquets&) = delete;

    // The 32 raw key bytes to hand to the receiver.
    const Octets& cle() const noexcept { return cle_; }
    // The counter the next packet is sealed with.
    std::uint64_t compteur() const noexcept { return compteur_; }

    // Writes the packet bytes into `paquet` (its old content goes, its capacity is reused) or fails with
    // `chiffrement`; a failed seal leaves the counter where it was and `paquet` unusable.
    EchecAudio scelle(const AudioEnTeteRTP& enTete, OctetsVue audio, Octets& paquet);

private:
    Octets cle_;
    ChaCha20Poly1305 scelleur_;
    std::uint64_t compteur_ = 0;
};

} // namespace AuralinAirPlay
