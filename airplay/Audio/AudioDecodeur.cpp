/*
 * Turns one clear payload at a time into 16-bit stereo samples added to the end of the caller's
 * array. ALAC goes through a decoder and a fixed buffer, while PCM is only byte-swapped from
 * network order. Both paths check that the payload makes one full packet before they touch the
 * array.
 */
#include "airplay/Audio/AudioDecodeur.hpp"

#include "airplay/Contrat/ErreurAirPlay.hpp"

#include <string>

namespace AuralinAirPlay {

AudioDecodeur::AudioDecodeur(AudioEncodage encodage, OctetsVue cle,
                             const AudioConfigurationALAC& configurationALAC)
    : encodage_(encodage), ouvreur_(cle),
      alac_(encodage == AudioEncodage::alac ? std::make_unique<AudioDecodeurALAC>(configurationALAC)
                                            : nullptr) {}

void AudioDecodeur::decode(OctetsVue charge, std::vector<std::int16_t>& echantillons) {
    if (encodage_ == AudioEncodage::alac) {
        // Decoded into the member buffer first, so that a failure or a frame of the wrong length
        // leaves the caller's samples as they were.
        const std::int64_t images = alac_->decode(charge, tampon_.data());
        if (images != AudioFormatAirPlay::imagesParPaquet)
            throw ErreurAirPlay::audio("trame ALAC de " + std::to_string(images) + " images, " +
                                       std::to_string(AudioFormatAirPlay::imagesParPaquet) + " attendues");
        echantillons.insert(echantillons.end(), tampon_.begin(), tampon_.end());
        return;
    }
    // This exact size is also what allows the loop below to dereference each read unchecked: 704
    // samples of 2 bytes are 1408 bytes.
    if (charge.size() != AudioFormatAirPlay::octetsPCMParPaquet)
        throw ErreurAirPlay::audio("audio PCM de " + std::to_string(charge.size()) + " octets, " +
                                   std::to_string(AudioFormatAirPlay::octetsPCMParPaquet) + " attendus");
    // resize grows the capacity geometrically; reserving just enough would copy the whole array each time.
    const std::size_t debut = echantillons.size();
    echantillons.resize(debut + echantillonsParPaquet);
    for (std::size_t i = 0; i < echantillonsParPaquet; ++i)
        echantillons[debut + i] =
            *lit<std::int16_t>(charge, static_cast<std::ptrdiff_t>(2 * i), OrdreOctets::grosBoutiste);
}

} // namespace AuralinAirPlay
