#pragma once
// Turns 352 frames of 16-bit stereo PCM into one ALAC frame, and reports the codec configuration the
// encoder really uses. One per block producer, never shared.

#include "airplay/Audio/AudioConfigurationALAC.hpp"
#include "airplay/Audio/ResultatAudio.hpp"
#include "plateforme/CompresseurALAC.hpp"

#include <cstdint>
#include <memory>

namespace AuralinAirPlay {

class AudioEncodeurALAC final : private AuralinPlateforme::SourceImages<std::int16_t> {
public:
    // Fails with audio when the encoder cannot be made or does not make 352-frame frames, or with the
    // cookie reading's failure.
    AudioEncodeurALAC();

    // Read from the encoder's cookie as it is, never checked against AudioConfigurationALAC::attendue().
    const AudioConfigurationALAC& configuration() const noexcept { return configuration_; }
    // Never below 1472 bytes.
    std::int64_t capaciteSortie() const noexcept { return static_cast<std::int64_t>(sortie_.size()); }

    // One ALAC frame from 352 interleaved stereo frames. The view lies in a buffer the encoder reuses: it
    // stays valid until the next call, so a caller that keeps the frame copies it.
    ResultatAudio<OctetsVue> encode(const std::int16_t* bloc) noexcept;

    // Drops anything the encoder holds from an interrupted frame.
    void reinitialise() noexcept { compresseur_->reinitialise(); }

private:
    AuralinPlateforme::ApportImages<std::int16_t> fournis(std::size_t imagesDemandees) noexcept override;
    ResultatAudio<OctetsVue> encodeBloc() noexcept;

    std::unique_ptr<AuralinPlateforme::CompresseurALAC> compresseur_;
    AudioConfigurationALAC configuration_;
    Octets sortie_;
    const std::int16_t* bloc_ = nullptr;
    std::int64_t imagesRestantes_ = 0;
};

} // namespace AuralinAirPlay
