/*
 * Builds the encoder by giving the format, encoding and first timestamp to the block producer, and
 * the SSRC and first sequence number to the sealer.
 */
#include "airplay/Audio/AudioEncodeur.hpp"

namespace AuralinAirPlay {

AudioEncodeur::AudioEncodeur(const FormatEntree& format, AudioEncodage encodage, std::uint32_t ssrc,
                             std::uint16_t premierNumeroSequence, std::uint32_t premierHorodatage)
    : producteur_(format, encodage, premierHorodatage), scelleur_(ssrc, premierNumeroSequence) {}

} // namespace AuralinAirPlay
