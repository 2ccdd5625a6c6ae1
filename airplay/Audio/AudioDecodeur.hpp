#pragma once
// The receiving end of an AirPlay 2 audio stream: opens sealed packets with the stream key and turns their
// clear payload, PCM or ALAC, back into interleaved 16-bit stereo samples, 704 per packet. It neither
// reorders packets, nor checks their sequence numbers, nor fills gaps.

#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Audio/AudioDechiffreurPaquets.hpp"
#include "airplay/Audio/AudioDecodeurALAC.hpp"
#include "airplay/Audio/AudioEncodage.hpp"
#include "airplay/Audio/AudioFormatAirPlay.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace AuralinAirPlay {

class AudioDecodeur {
public:
    // Fails with `chiffrement` for a key that is not 32 bytes, or with the ALAC decoder's failure.
    AudioDecodeur(AudioEncodage encodage, OctetsVue cle,
                  const AudioConfigurationALAC& configurationALAC = AudioConfigurationALAC::attendue());

    AudioEncodage encodage() const noexcept { return encodage_; }

    AudioPaquetLu ouvre(OctetsVue paquet) const { return ouvreur_.ouvre(paquet); }
    // Appends the 704 samples of one clear payload to `echantillons`; fails with `audio` and then appends
    // nothing.
    void decode(OctetsVue charge, std::vector<std::int16_t>& echantillons);

private:
    static constexpr std::size_t echantillonsParPaquet =
        AudioFormatAirPlay::imagesParPaquet * AudioFormatAirPlay::canaux;

    AudioEncodage encodage_;
    AudioDechiffreurPaquets ouvreur_;
    // Present for ALAC only.
    std::unique_ptr<AudioDecodeurALAC> alac_;
    std::array<std::int16_t, echantillonsParPaquet> tampon_{};
};

} // namespace AuralinAirPlay
